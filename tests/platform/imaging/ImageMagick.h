#pragma once

#include <QString>
#include <QStringList>

// Runs ImageMagick's convert to make test pictures. Empty when convert is not installed.
QString ConvertProgram();

// Runs convert with the arguments; false with the reason in error when it failed.
bool RunConvert(const QStringList& arguments, QString* error);
