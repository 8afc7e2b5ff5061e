/*
 * Draws the frame through the style's group-box control from an option filled the way a plain
 * group box fills its own. On a caption change it builds that option before and after the change,
 * and repaints only the areas that moved. The accessible name always follows the caption.
 */
#include "shell/captionedframe.h"

#include <QStyleOptionGroupBox>
#include <QStylePainter>

CaptionedFrame::CaptionedFrame(const QString& caption, QWidget* parent)
    : QWidget(parent)
    , caption_(caption) {
    setAccessibleName(caption_);
}

void CaptionedFrame::setCaption(const QString& caption) {
    if (caption == caption_)
        return;
    // Both the old and the new option are needed: a shorter caption must clear the old text, and a
    // longer one must draw past it.
    QStyleOptionGroupBox before;
    initStyleOption(&before);
    caption_ = caption;
    setAccessibleName(caption_);
    QStyleOptionGroupBox after;
    initStyleOption(&after);

    const auto area = [this](const QStyleOptionGroupBox& option, QStyle::SubControl part) {
        return style()->subControlRect(QStyle::CC_GroupBox, &option, part, this);
    };
    // A caption that appears or disappears moves the frame's top edge in the usual styles.
    if (area(before, QStyle::SC_GroupBoxFrame) != area(after, QStyle::SC_GroupBoxFrame)) {
        update();
        return;
    }
    // Only the union of the old and new label areas is repainted, so whatever lies inside the
    // frame is not drawn again.
    update(area(before, QStyle::SC_GroupBoxLabel) | area(after, QStyle::SC_GroupBoxLabel));
}

// Filled in as a plain, non-checkable group box fills its option, so that styles draw both alike.
void CaptionedFrame::initStyleOption(QStyleOptionGroupBox* option) const {
    option->initFrom(this);
    option->text = caption_;
    option->lineWidth = 1;
    option->midLineWidth = 0;
    option->textAlignment = Qt::AlignLeft;
    option->subControls = QStyle::SC_GroupBoxFrame;
    if (!caption_.isEmpty())
        option->subControls |= QStyle::SC_GroupBoxLabel;
    // The style's label colour is used only while the palette sets no WindowText brush for the
    // current state; a palette that sets one keeps its own colour.
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    if (!option->palette.isBrushSet(group, QPalette::WindowText))
        option->textColor =
            QColor::fromRgba(style()->styleHint(QStyle::SH_GroupBox_TextLabelColor, option, this));
}

void CaptionedFrame::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
}
