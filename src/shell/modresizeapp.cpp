/*
 * Lays out the main window in proportion to its size. StoreDesignLayout turns each control's pixel
 * geometry into twips and keeps it as a "left:top:width:height" text in the control's Tag. The
 * header keeps one text per column. ApplyProportionalLayout measures how far the window is wider
 * and taller than its design size, and each rule then sets one property to its stored design value
 * plus that growth before converting back to pixels. The three text columns each get a third of
 * the extra width. Any control without a Tag is left alone, so the store step must come first.
 */
#include "shell/modresizeapp.h"

#include "list/messagerow.h"
#include "util/kvsammlung.h"
#include "util/numerictext.h"
#include "util/twips.h"

#include <QHeaderView>
#include <QStringList>
#include <QTreeView>
#include <QVariant>
#include <QWidget>

namespace ModresizeApp {

namespace {

const char* const TagProperty = "Tag";

// The text columns "Von:", "An:" and "Betreff:": section k of LV shows sub-item k.
constexpr int GrowingColumns[] = {MessageRow::Sender, MessageRow::Recipient, MessageRow::Subject};

float Twips(int pixels) {
    return static_cast<float>(PixelsToTwips(pixels));
}

int Pixels(float twips) {
    // The twips are divided by TwipsPerPixel and rounded with RoundHalfEven to whole pixels.
    return RoundHalfEven(static_cast<double>(twips) / TwipsPerPixel);
}

// Field n (1 to 4) of a design-geometry text as a number; an empty field reads as 0.
float DesignValue(const QString& tag, int n) {
    // For the tag "60:60:9255:3195", field 3 is "9255" and gives 9255; a field past the last one
    // comes back empty and reads as 0.
    return static_cast<float>(NumericValue(KVSAMMLUNG::GetField(tag, n, QStringLiteral(":"))));
}

QString TagOf(const QObject* object) {
    // A control that is not found gives an empty tag, so the rules below skip it without touching
    // it.
    return object ? object->property(TagProperty).toString() : QString();
}

QWidget* Control(QWidget* form, const char* name) {
    return form->findChild<QWidget*>(QLatin1String(name));
}

QHeaderView* ColumnHeaders(QWidget* form) {
    // A control named LV that is no QTreeView yields no header, and the columns are then skipped.
    auto* lv = qobject_cast<QTreeView*>(Control(form, "LV"));
    return lv ? lv->header() : nullptr;
}

void StoreGeometry(QWidget* control) {
    if (!control)
        return;
    const QRect r = control->geometry();
    control->setProperty(TagProperty, DesignGeometryText(Twips(r.x()), Twips(r.y()),
                                                         Twips(r.width()), Twips(r.height())));
}

// Each rule sets one property of one control: its design value plus the growth times a factor.
enum class Property { Left, Top, Width, Height };

void Apply(QWidget* form, const char* name, Property property, float growth) {
    QWidget* control = Control(form, name);
    const QString tag = TagOf(control);
    // An empty tag means the control was never recorded.
    if (tag.isEmpty())
        return;
    // The rule starts from the current geometry and changes one property, so the rules applied
    // earlier to the same control stay in effect.
    QRect r = control->geometry();
    switch (property) {
    case Property::Left:
        // For example Frame4, designed at left 120, goes to 720 twips when the window is 600 twips
        // wider than designed.
        r.moveLeft(Pixels(DesignValue(tag, 1) + growth));
        break;
    case Property::Top:
        r.moveTop(Pixels(DesignValue(tag, 2) + growth));
        break;
    case Property::Width:
        r.setWidth(Pixels(DesignValue(tag, 3) + growth));
        break;
    case Property::Height:
        r.setHeight(Pixels(DesignValue(tag, 4) + growth));
        break;
    }
    control->setGeometry(r);
}

void ApplyColumnWidth(QHeaderView* header, int section, float growth) {
    const QStringList tags = header->property(TagProperty).toStringList();
    // Sections past the recorded list, or with no recorded text, keep their width.
    if (section >= tags.size() || tags[section].isEmpty())
        return;
    header->resizeSection(section, Pixels(DesignValue(tags[section], 3) + growth));
}

} // namespace

QString DesignGeometryText(float left, float top, float width, float height) {
    QStringList fields;
    for (const float value : {left, top, width, height})
        fields << QString::number(static_cast<double>(value), 'g', 7);
    return fields.join(QLatin1Char(':'));
}

void StoreDesignLayout(QWidget* form) {
    if (!form)
        return;
    StoreGeometry(form);
    for (const char* name : {"Frame2", "Frame3", "Frame4", "Frame5", "Frame6", "LV", "T"})
        StoreGeometry(Control(form, name));
    // A column knows only its left edge and its width.
    if (QHeaderView* header = ColumnHeaders(form)) {
        // The list starts with one empty text per column, so only the growing columns get geometry
        // and the rest remain empty.
        QStringList tags(header->count());
        for (const int section : GrowingColumns)
            if (section < header->count())
                tags[section] = DesignGeometryText(Twips(header->sectionPosition(section)), 0,
                                                   Twips(header->sectionSize(section)), 0);
        header->setProperty(TagProperty, tags);
    }
}

void ApplyProportionalLayout(QWidget* form) {
    // A minimised window's size says nothing about the layout it should have.
    if (!form || form->isMinimized())
        return;
    const QString tag = TagOf(form);
    if (tag.isEmpty())
        return;
    const float designWidth = DesignValue(tag, 3);
    const float designHeight = DesignValue(tag, 4);
    // Example: a design width of 9375 twips and a window 10275 twips wide give a widthGrowth of
    // 900, so each text column becomes 300 twips wider.
    float widthGrowth = Twips(form->width()) - designWidth;
    float heightGrowth = Twips(form->height()) - designHeight;

    // Never smaller than designed: the window goes back to its design size in that direction,
    // and whatever resize that raises lays out the same again.
    QSize snapped = form->size();
    if (widthGrowth < 0) {
        widthGrowth = 0;
        snapped.setWidth(Pixels(designWidth));
    }
    if (heightGrowth < 0) {
        heightGrowth = 0;
        snapped.setHeight(Pixels(designHeight));
    }
    if (snapped != form->size())
        form->resize(snapped);

    // Frame2 and the list take all the extra height. Frame3 and T only widen, Frame3 moves down by
    // the height growth, Frame4 and Frame5 move right and down, and Frame6 moves only down.
    Apply(form, "Frame2", Property::Width, widthGrowth);
    Apply(form, "Frame2", Property::Height, heightGrowth);
    Apply(form, "LV", Property::Width, widthGrowth);
    Apply(form, "LV", Property::Height, heightGrowth);
    // Moving Frame3 down by the same growth keeps its 105-twip gap below the heightened Frame2.
    Apply(form, "Frame3", Property::Top, heightGrowth);
    Apply(form, "Frame3", Property::Width, widthGrowth);
    Apply(form, "T", Property::Width, widthGrowth);
    // Frame4 keeps its width and moves right by the growth, so its right end stays under the right
    // end of the widened list.
    Apply(form, "Frame4", Property::Left, widthGrowth);
    Apply(form, "Frame4", Property::Top, heightGrowth);
    Apply(form, "Frame5", Property::Left, widthGrowth);
    Apply(form, "Frame5", Property::Top, heightGrowth);
    Apply(form, "Frame6", Property::Top, heightGrowth);
    if (QHeaderView* header = ColumnHeaders(form))
        for (const int section : GrowingColumns)
            ApplyColumnWidth(header, section, widthGrowth * ColumnGrowthFactor);
}

} // namespace ModresizeApp
