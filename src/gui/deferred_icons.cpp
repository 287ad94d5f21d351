#include "gui/deferred_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QWidget>
#include <optional>

namespace kestrel::gui {

namespace {

// Stands for a standard icon of the style and asks the style for it at the first use.
class DeferredIcon final : public QIconEngine {
  public:
    DeferredIcon(const QStyle* style, QStyle::StandardPixmap which, const QWidget* widget)
        : style_(style), which_(which), widget_(widget) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Icon().availableSizes(mode, state);
    }
    bool isNull() override { return false; }  // the style draws both arrows from its images
    QString key() const override { return QStringLiteral("KestrelDeferredIcon"); }
    QIconEngine* clone() const override { return new DeferredIcon(*this); }

  private:
    const QIcon& Icon() {
        if (!icon_) {
            icon_ = style_ ? style_->standardIcon(which_, nullptr, widget_.data()) : QIcon();
        }
        return *icon_;
    }

    QPointer<const QStyle> style_;
    QStyle::StandardPixmap which_;
    QPointer<const QWidget> widget_;
    std::optional<QIcon> icon_;
};

class DeferringStyle final : public QProxyStyle {
  public:
    explicit DeferringStyle(QStyle* base) : QProxyStyle(base) {}

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (option == nullptr && (which == SP_ToolBarHorizontalExtensionButton ||
                                  which == SP_ToolBarVerticalExtensionButton)) {
            return QIcon(new DeferredIcon(baseStyle(), which, widget));
        }
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

}  // namespace

QStyle* DeferExtensionIcons(QStyle* base) {
    return new DeferringStyle(base);
}

}  // namespace kestrel::gui
