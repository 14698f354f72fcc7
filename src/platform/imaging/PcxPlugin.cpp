/*
 * Tells Qt whether the plugin can read a format or device, and makes the handler that does the
 * reading.
 */
#include "PcxPlugin.h"

#include "PcxImageHandler.h"

#include <QIODevice>

QImageIOPlugin::Capabilities PcxPlugin::capabilities(QIODevice* device,
                                                     const QByteArray& format) const {
    if (format.compare("pcx", Qt::CaseInsensitive) == 0)
        return CanRead;
    // Another format's name is declined at once; only when no name is given do the device's bytes
    // decide.
    if (!format.isEmpty() || !device || !device->isReadable())
        return {};
    return PcxImageHandler::canRead(device) ? CanRead : Capabilities();
}

QImageIOHandler* PcxPlugin::create(QIODevice* device, const QByteArray& format) const {
    auto* handler = new PcxImageHandler;
    handler->setDevice(device);
    handler->setFormat(format.isEmpty() ? QByteArray("pcx") : format);
    return handler;
}
