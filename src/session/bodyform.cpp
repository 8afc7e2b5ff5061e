#include "session/bodyform.h"

#include "mail/mailtext.h"
#include "mail/messagepreview.h"
#include "util/visibletext.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>

BodyForm::BodyForm(QWidget* parent)
    : QDialog(parent)
    , bodyText_(new QPlainTextEdit(this))
    , rawView_(new QCheckBox(QStringLiteral("Original&text"), this))
    , command1_(new QPushButton(QStringLiteral("&OK"), this))
    , reply_(QStringLiteral("( - leer - )\r\n"))
    , readable_(reply_) {
    setObjectName(QStringLiteral("BodyForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFixedSize(594, 384);

    bodyText_->setObjectName(QStringLiteral("BodyText"));
    bodyText_->setGeometry(8, 8, 577, 333);
    bodyText_->setReadOnly(true);
    bodyText_->setLineWrapMode(QPlainTextEdit::NoWrap);

    rawView_->setObjectName(QStringLiteral("RawView"));
    rawView_->setGeometry(8, 352, 200, 25);
    rawView_->setToolTip(
        QStringLiteral("Kopf und Text genau so, wie der Server sie geschickt hat"));
    connect(rawView_, &QCheckBox::toggled, this, &BodyForm::showText);

    command1_->setObjectName(QStringLiteral("Command1"));
    command1_->setGeometry(256, 352, 81, 25);
    command1_->setAutoDefault(false);
    connect(command1_, &QPushButton::clicked, this, &QDialog::close);
    showText();
}

void BodyForm::setBodyText(const QString& reply) {
    reply_ = reply;
    raw_.reset();
    readable_ = ReadableMessageText(reply);
    showText();
}

// The lines as the server sent them, its bytes read as UTF-8 where they are valid UTF-8 and as
// Windows-1252 otherwise (EightBitText: each run of bytes above 127 on its own, so a line that
// mixes the two reads right in both); every ASCII byte, and with it the status line, the
// doubled dots and the closing dot, stays as it came. A text with characters that cannot have
// come as bytes is shown as it is.
QString BodyForm::RawViewText(const QString& reply) {
    for (const QChar c : reply)
        if (c.unicode() > 0xFF)
            return reply;
    return EightBitText(reply.toLatin1());
}

QString BodyForm::bodyText() const {
    return bodyText_->toPlainText();
}

bool BodyForm::showsRawText() const {
    return rawView_->isChecked();
}

void BodyForm::setShowsRawText(bool raw) {
    rawView_->setChecked(raw);
}

// Server text: plain text only, never rich text, and drawn harmlessly (ViewText: characters
// that would reorder or hide text shown as "?", lines and the whole bounded).
void BodyForm::showText() {
    if (!rawView_->isChecked()) {
        bodyText_->setPlainText(ViewText(readable_));
        return;
    }
    if (!raw_)
        raw_ = RawViewText(reply_);
    bodyText_->setPlainText(ViewText(*raw_));
}
