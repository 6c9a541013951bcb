#pragma once
// A folder model of the toolkit (QFileSystemModel: the file choosers', the open dialog's) reads
// its folder's entries on a thread of its own, and its deletion waits for that thread. A file of a
// share that stopped answering holds that thread for good: such a model is never deleted on the
// window's thread. These end the models on a thread kept for that, which such a file may hold
// instead (the models ended after it then wait there, their memory with them).
class QFileSystemModel;
class QObject;

namespace qx::platform {

// Ends `model` there: it leaves its parent and takes no further calls now, and is deleted on that
// thread once the window's thread has run its timers due (what shows it, ended meanwhile, still
// finds it). Window's thread only.
void EndFolderModel(QFileSystemModel *model);
// Ends every folder model that `owner` holds (before `owner` itself is deleted).
void EndFolderModelsOf(QObject *owner);

}  // namespace qx::platform
