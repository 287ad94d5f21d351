#pragma once
// Keys as the key-press handlers of the models see them: the typed character, and Enter and
// Backspace as their control characters.

namespace kestrel {

inline constexpr char kEnterKey = '\r';
inline constexpr char kBackspaceKey = '\b';

}  // namespace kestrel
