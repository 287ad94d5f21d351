#pragma once
// The one place where the core's Windows-1252 texts meet Qt's Unicode.

#include <QString>
#include <string>

class QLineEdit;

namespace kestrel::gui {

QString ToQt(const std::string& cp1252);
std::string FromQt(const QString& text);

// The field shows a to z as capitals while the operator types, like the fields the log's
// call signs, DOKs and locators go into; umlauts stay as they are.
void MakeUpperCase(QLineEdit* edit);
QString UpperCaseAscii(const QString& text);

}  // namespace kestrel::gui
