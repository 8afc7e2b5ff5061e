#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QVector>

// The coloured protocol log: the text of every entry exactly as appended (line ends CR LF),
// with a colour per character. It is kept to about LogLimit characters by cutting its oldest
// part: however large one entry is, the log never holds more than LogLimit characters plus
// the notice that marks the cut. The window shows it; tests read it here, without a display.
class ProtocolLog : public QObject {
    Q_OBJECT
public:
    static constexpr int LogLimit = 51200;
    static constexpr int CutLength = LogLimit / 5;

    static QColor black() { return QColor(0, 0, 0); }
    static QColor red() { return QColor(255, 0, 0); }
    static QColor blue() { return QColor(0, 0, 255); }

    // A stretch of the log in one colour.
    struct Run {
        int length;
        QColor colour;
    };

    using QObject::QObject;

    void AppendLog(const QString& text, const QColor& colour);
    void LogInfo(const QString& text);
    void LogReceived(const QString& chunk);

    const QString& text() const { return text_; }
    const QVector<Run>& runs() const { return runs_; }
    QColor colourAt(int position) const;

signals:
    // An entry was added at the end.
    void appended(const QString& text, const QColor& colour);
    // The oldest removed characters of the log (entries appended before included) were
    // replaced by notice, in colour; text() and runs() hold the whole log anew.
    void cutAway(int removed, const QString& notice, const QColor& colour);

private:
    void cut();

    QString text_;
    QVector<Run> runs_;
};
