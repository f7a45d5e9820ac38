#pragma once

#include "core/shared_collection.h"

#include <QString>
#include <QStringList>

// Sharing a collection hands out two files: its picture card as a JPEG of 1080 by 1080 pixels and
// the collection file. Both are written, each in one step, into "Shared collections" in the
// private share folder (never the shared /tmp); the folder is never emptied, and a file of the
// same name is replaced. Main thread only.
namespace quillet::CollectionShare {

// The folder's name inside the private share folder.
QString folderName();

// Writes the card ("<name>.jpg") and the collection file ("<name>.quillet", with the name as
// SharedCollection::fileName() gives it) and gives the paths written, the card first. A file that
// could not be written is left out; any failure is logged and answered with a beep.
QStringList files(const SharedCollection& collection);

} // namespace quillet::CollectionShare
