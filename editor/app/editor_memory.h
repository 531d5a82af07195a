// What editing a picture costs in memory, checked before anything of that
// size is allocated. The picture's own limit alone let a small compressed
// file take several times its picture in planes, copies and undo slots.
#pragma once
#include <QSize>
#include <QtGlobal>

// Who holds the picture and its mask: the file mode reads them into memory
// of its own; the shared-memory mode works on the plug-in's segments.
enum class KvPlaneOwner { Editor, Plugin };

// Bytes the editor holds for a picture of this size: the colour copy, the
// marks, a display image for each of up to four views, the undo ring's mask
// copies and, when it owns them, the picture and mask. An 8-bit plane's rows
// are padded to 4 bytes, which counts for narrow pictures.
qint64 editorMemoryNeed(QSize size, KvPlaneOwner owner);

// The most the editor takes: half the machine's memory (the host and the
// engine's compute need the rest), and what the process's address-space
// limit still allows.
qint64 editorMemoryLimit();

// Throws KvTextError with a clear message when the need is above limit.
void requireEditorMemory(QSize size, KvPlaneOwner owner, qint64 limit);
