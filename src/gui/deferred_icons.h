#pragma once
// The application's style with the menu bar's extension arrow made only when it is first
// drawn. Every QMenuBar asks its style for that arrow while it is being built, and reading it
// loads Qt's image-format plugins (GIF, ICO, JPEG, with libjpeg) at every start, for an arrow
// that appears only when the menus do not fit into the bar, which they do in the main window.

class QStyle;

namespace kestrel::gui {

// A style that draws as `base` does (taking it over) and defers the extension arrows.
[[nodiscard]] QStyle* DeferExtensionIcons(QStyle* base);

}  // namespace kestrel::gui
