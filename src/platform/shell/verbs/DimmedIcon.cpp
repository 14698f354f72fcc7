/*
 * Wraps an icon in an engine that drops the mode it is asked for and has the wrapped icon draw its
 * disabled look instead. The on or off state is passed through unchanged.
 */
#include "DimmedIcon.h"

#include <QIconEngine>
#include <QPainter>

namespace {

class DimmedIconEngine : public QIconEngine {
public:
    explicit DimmedIconEngine(const QIcon& icon)
        : icon_(icon) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State state) override {
        icon_.paint(painter, rect, Qt::AlignCenter, QIcon::Disabled, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State state) override {
        return icon_.pixmap(size, QIcon::Disabled, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode, QIcon::State state, qreal scale) override {
        return icon_.pixmap(size, scale, QIcon::Disabled, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State state) override {
        return icon_.actualSize(size, QIcon::Disabled, state);
    }
    // Asks for the normal sizes: an icon often has no disabled pixmaps of its own and derives them
    // from the normal ones.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State state) override {
        return icon_.availableSizes(QIcon::Normal, state);
    }
    QIconEngine* clone() const override { return new DimmedIconEngine(icon_); }
    QString key() const override { return QStringLiteral("DimmedIconEngine"); }

private:
    QIcon icon_;
};

} // namespace

QIcon DimmedIcon(const QIcon& icon) {
    // Wrapped, a null icon would no longer report itself as null.
    if (icon.isNull())
        return icon;
    // QIcon takes ownership of the engine.
    return QIcon(new DimmedIconEngine(icon));
}
