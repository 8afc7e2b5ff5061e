#pragma once

#include "mail/gmimeoptions.h"

#include <QString>
#include <QStringList>

// The parts of a parsed message, as the readable view of a preview picks them. The walks are
// recursive: the message they are given is bounded in nesting and number of parts
// (MessageForParser()).

// The first text part, depth first, that is no attachment; in a multipart/alternative the plain
// one if there is one. Nothing when there is none.
GMimeObject* FirstTextPart(GMimeObject* body);

// Whether the part is an HTML text part.
bool IsHtmlPart(GMimeObject* part);

// One line for each part that the message carries besides its text (an attachment, a part
// with a file name, or one that is neither text nor multipart), other than shown: "Anhang:",
// the file name as the part gives it (or "(ohne Namen)"), then in brackets the type and, where
// the part states it, its size in bytes ("Anhang: rechnung.pdf (application/pdf, 12.345
// Bytes)"). At most MaxAttachmentLines lines; a last line tells how many more there are.
QStringList AttachmentLines(GMimeObject* body, GMimeObject* shown);
inline constexpr int MaxAttachmentLines = 20;
