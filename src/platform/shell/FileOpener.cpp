#include "FileOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

class DesktopOpener : public FileOpener {
public:
    bool open(const QByteArray& path) override {
        // Percent-encode the raw bytes, so names that are not UTF-8 survive the trip.
        return QDesktopServices::openUrl(QUrl::fromEncoded("file://" + path.toPercentEncoding("/")));
    }
};

FileOpener* g_current = nullptr;

} // namespace

FileOpener& FileOpener::current() {
    static DesktopOpener desktop;
    return g_current ? *g_current : desktop;
}

void FileOpener::setCurrent(FileOpener* opener) {
    g_current = opener;
}
