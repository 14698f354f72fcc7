/*
 * Makes a folder under the first free numbered name, with mkdir itself as the test for a free
 * name, and words the warning when that fails.
 */
#include "NewFolder.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr int kLastNumber = 50;
const QByteArray kBaseName = "New Folder";

// 1 gives "New Folder", 2 gives "New Folder (2)".
QByteArray nameNumber(int number) {
    return number == 1 ? kBaseName : kBaseName + " (" + QByteArray::number(number) + ')';
}

} // namespace

NewFolderResult MakeNewFolder(const QByteArray& folder) {
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    for (int number = 1; number <= kLastNumber; ++number) {
        const QByteArray name = nameNumber(number);
        if (::mkdir((prefix + name).constData(), 0777) == 0)
            return {name, 0};
        // Other errors, such as a missing permission, do not depend on the name, so further
        // numbers are not tried.
        if (errno != EEXIST)
            return {name, errno};
    }
    return {kBaseName, EEXIST};
}

QString NewFolderFailureText(const NewFolderResult& result) {
    // arg() fills the lowest-numbered marker present, so a lone %2 takes the first argument.
    return QCoreApplication::translate("NewFolder", "Unable to create the folder '%2'")
               .arg(QString::fromUtf8(result.name)) +
           QStringLiteral("\n\n") + QString::fromLocal8Bit(std::strerror(result.error));
}
