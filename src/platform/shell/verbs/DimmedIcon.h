#pragma once

#include <QIcon>

// icon as it looks disabled, whatever mode a view asks for: how the lists show items that
// were cut. Cheap to make (it wraps icon); the disabled pixmaps are made when drawn.
QIcon DimmedIcon(const QIcon& icon);
