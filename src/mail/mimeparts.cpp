/*
 * Picks, from a parsed GMime message, the part the preview shows and lists the other parts the
 * message carries. FirstTextPart walks the tree depth first. AttachmentLines then walks the whole
 * tree again, skips the part it is given as shown, and writes one German line for each carried
 * part. Both walks step only into multiparts, so an attached message is listed but not opened.
 */
#include "mail/mimeparts.h"

#include <QLocale>

namespace {

// Only a disposition of "attachment", in any case, counts; an inline or missing disposition does
// not.
bool IsAttachment(GMimeObject* part) {
    const char* disposition = g_mime_object_get_disposition(part);
    return disposition && g_ascii_strcasecmp(disposition, "attachment") == 0;
}

bool IsText(GMimeObject* object, const char* subtype) {
    return GMIME_IS_PART(object) && !IsAttachment(object) &&
           g_mime_content_type_is_type(g_mime_object_get_content_type(object), "text", subtype);
}

// Anything that is neither a message part nor a part, such as a multipart, is never carried;
// CollectCarried steps into multiparts before asking this.
bool IsCarried(GMimeObject* part) {
    if (GMIME_IS_MESSAGE_PART(part))
        return true;
    if (!GMIME_IS_PART(part))
        return false;
    return IsAttachment(part) || g_mime_part_get_filename(GMIME_PART(part)) ||
           !g_mime_content_type_is_type(g_mime_object_get_content_type(part), "text", "*");
}

// The size parameter of the part's Content-Disposition (RFC 2183), in bytes; -1 without a
// readable one.
qint64 StatedSize(GMimeObject* part) {
    GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(part);
    const char* size =
        disposition ? g_mime_content_disposition_get_parameter(disposition, "size") : nullptr;
    if (!size)
        return -1;
    bool ok = false;
    // At most 18 characters are read, so any value of 18 digits fits in qint64. A value such as
    // "12 KB" or "-5" gives -1.
    const qint64 bytes = QByteArray(size).trimmed().left(18).toLongLong(&ok);
    return ok && bytes >= 0 ? bytes : -1;
}

// The file name as the part gives it, or "(ohne Namen)"; a very long one shortened.
QString FileName(GMimeObject* part) {
    const char* name = GMIME_IS_PART(part) ? g_mime_part_get_filename(GMIME_PART(part)) : nullptr;
    const QString text = QString::fromUtf8(name ? name : "").trimmed();
    if (text.isEmpty())
        return QStringLiteral("(ohne Namen)");
    constexpr qsizetype MaxName = 200;
    // A 250-character name, for example, becomes its first 200 characters and "…".
    return text.size() <= MaxName ? text : text.left(MaxName) + QChar(0x2026);
}

QString AttachmentLine(GMimeObject* part) {
    char* type = g_mime_content_type_get_mime_type(g_mime_object_get_content_type(part));
    QString details = QString::fromUtf8(type).toLower();
    g_free(type);
    const qint64 size = StatedSize(part);
    if (size >= 0)
        details += QStringLiteral(", ") + QLocale(QLocale::German).toString(size) +
                   QStringLiteral(" Bytes");
    return QStringLiteral("Anhang: ") + FileName(part) + QStringLiteral(" (") + details +
           QLatin1Char(')');
}

void CollectCarried(GMimeObject* object, GMimeObject* shown, QList<GMimeObject*>& carried) {
    if (GMIME_IS_MULTIPART(object)) {
        auto* multipart = GMIME_MULTIPART(object);
        const int count = g_mime_multipart_get_count(multipart);
        for (int i = 0; i < count; ++i)
            CollectCarried(g_mime_multipart_get_part(multipart, i), shown, carried);
    } else if (object != shown && IsCarried(object)) {
        carried.append(object);
    }
}

} // namespace

GMimeObject* FirstTextPart(GMimeObject* object) {
    if (IsText(object, "*"))
        return object;
    if (!GMIME_IS_MULTIPART(object))
        return nullptr; // an attached message or another kind of part
    auto* multipart = GMIME_MULTIPART(object);
    const int count = g_mime_multipart_get_count(multipart);
    // Only a direct child of the alternative is taken here; a plain part nested deeper is not
    // preferred, and the depth-first walk below may return an HTML part first.
    if (g_mime_content_type_is_type(g_mime_object_get_content_type(object), "multipart",
                                    "alternative")) {
        for (int i = 0; i < count; ++i) {
            GMimeObject* child = g_mime_multipart_get_part(multipart, i);
            if (IsText(child, "plain"))
                return child;
        }
    }
    for (int i = 0; i < count; ++i)
        if (GMimeObject* found = FirstTextPart(g_mime_multipart_get_part(multipart, i)))
            return found;
    return nullptr;
}

bool IsHtmlPart(GMimeObject* part) {
    return g_mime_content_type_is_type(g_mime_object_get_content_type(part), "text", "html");
}

QStringList AttachmentLines(GMimeObject* body, GMimeObject* shown) {
    QList<GMimeObject*> carried;
    CollectCarried(body, shown, carried);
    QStringList lines;
    for (GMimeObject* part : carried) {
        // With 25 carried parts, 20 lines are written and then "Anhang: … und 5 weitere", which
        // makes 21 lines in all.
        if (lines.size() == MaxAttachmentLines) {
            lines.append(QStringLiteral("Anhang: … und %1 weitere")
                             .arg(carried.size() - MaxAttachmentLines));
            break;
        }
        lines.append(AttachmentLine(part));
    }
    return lines;
}
