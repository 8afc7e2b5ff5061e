#include "shell/form1.h"

#include "connection/internetconnection.h"
#include "list/liststillloading.h"
#include "list/messagelist.h"
#include "list/messagelistsorter.h"
#include "list/messagelistview.h"
#include "list/messageselection.h"
#include "session/bodyform.h"
#include "session/pop3socket.h"
#include "session/protocollog.h"
#include "session/protocollogview.h"
#include "session/session.h"
#include "settings/formplacement.h"
#include "settings/loginform.h"
#include "settings/passwordkeeper.h"
#include "shell/prompts.h"
#include "util/programname.h"
#include "util/twips.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

namespace {

QGroupBox* captionedFrame(const QString& caption, QWidget* parent) {
    auto* frame = new QGroupBox(caption, parent);
    QFont bold = frame->font();
    bold.setBold(true);
    frame->setFont(bold);
    return frame;
}

// Controls inside a bold frame keep the ordinary font; only the caption is bold.
void useNormalFont(QWidget* widget) {
    QFont normal = widget->font();
    normal.setBold(false);
    widget->setFont(normal);
}

QWidget* plainFrame(QWidget* parent) {
    return new QWidget(parent);
}

} // namespace

Form1::Form1(const Form1Services& services, QWidget* parent)
    : QWidget(parent)
    , services_(services)
    , log_(new ProtocolLog(this))
    , list_(new MessageList(this))
    , passwords_(std::make_unique<PasswordKeeper>(*services.secrets, *log_)) {
    setObjectName(QStringLiteral("Form1"));
    // The design geometry was laid out for an 8-point interface font.
    QFont designFont = font();
    designFont.setPointSize(8);
    setFont(designFont);
    services_.socket->setParent(this);
    services_.socket->setObjectName(QStringLiteral("Pop3Sock"));
    createControls();
    setTabOrder();
    session_ = new Session(*services_.socket, *this, *list_, *log_, *services_.prompts,
                           *services_.internet, this);
    sorter_ = std::make_unique<MessageListSorter>(*list_, session_->Record(), *services_.prompts);
    connect(tick_, &QTimer::timeout, this, [this] { session_->Timeout().Tick(); });
    connect(lv_, &MessageListView::columnClicked, this,
            [this](int column) { sorter_->SortByColumn(column); });
    connect(lv_, &MessageListView::enterPressed, this,
            [this] { lv_->selection()->ToggleMarksOfSelection(); });
    connect(lv_, &MessageListView::rowDoubleClicked, this, &Form1::PreviewRequested);
    connect(session_, &Session::previewReady, this, &Form1::ShowPreview);
    timeOutLst_->installEventFilter(this);
    resize(TwipsToPixels(DesignClientWidth), TwipsToPixels(DesignClientHeight));
    dockStatusBar();
}

Form1::~Form1() = default;

void Form1::createControls() {
    frame2_ = captionedFrame(QStringLiteral("Nachrichtenübersicht (Doppelklick = Preview)"), this);
    frame2_->setObjectName(QStringLiteral("Frame2"));
    frame2_->setGeometry(TwipsRect(60, 60, 9255, 3195));

    lv_ = new MessageListView(frame2_);
    lv_->setObjectName(QStringLiteral("LV"));
    useNormalFont(lv_);
    lv_->setGeometry(TwipsRect(120, 240, 9015, 2415));
    lv_->setModel(list_);

    frame4_ = plainFrame(frame2_);
    frame4_->setObjectName(QStringLiteral("Frame4"));
    useNormalFont(frame4_);
    frame4_->setGeometry(TwipsRect(120, 2760, 9015, 315));

    frame3_ = captionedFrame(QStringLiteral("Kommunikationsprotokoll"), this);
    frame3_->setObjectName(QStringLiteral("Frame3"));
    frame3_->setGeometry(TwipsRect(60, 3360, 9255, 1515));

    t_ = new ProtocolLogView(frame3_);
    t_->setObjectName(QStringLiteral("T"));
    useNormalFont(t_);
    t_->setGeometry(TwipsRect(120, 240, 9015, 1095));
    t_->setLog(log_);

    frame5_ = plainFrame(this);
    frame5_->setObjectName(QStringLiteral("Frame5"));
    frame5_->setGeometry(TwipsRect(3660, 4980, 5655, 855));

    frame6_ = plainFrame(this);
    frame6_->setObjectName(QStringLiteral("Frame6"));
    frame6_->setGeometry(TwipsRect(60, 4980, 3195, 855));

    tickBar_ = new QProgressBar(frame6_);
    tickBar_->setObjectName(QStringLiteral("TickBar"));
    tickBar_->setGeometry(TwipsRect(0, 0, 1380, 315));
    tickBar_->setToolTip(QStringLiteral("Zeit bis Time-Out"));
    tickBar_->setTextVisible(false);
    tickBar_->setRange(0, 0);
    tickBar_->setValue(0);

    label1_ = new QLabel(QStringLiteral("Time out (min)"), frame6_);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setGeometry(TwipsRect(1380, 0, 1215, 315));
    label1_->setAlignment(Qt::AlignCenter);

    timeOutLst_ = new QComboBox(frame6_);
    timeOutLst_->setObjectName(QStringLiteral("TimeOutLST"));
    timeOutLst_->setGeometry(TwipsRect(2580, 0, 495, 315));
    timeOutLst_->setEditable(false);

    image1_ = new QLabel(frame6_);
    image1_->setObjectName(QStringLiteral("Image1"));
    image1_->setGeometry(TwipsRect(0, 450, 1365, 405));
    image1_->setCursor(Qt::PointingHandCursor);

    image2_ = new QLabel(frame6_);
    image2_->setObjectName(QStringLiteral("Image2"));
    image2_->setGeometry(TwipsRect(2070, 510, 1380, 525));
    image2_->setCursor(Qt::PointingHandCursor);

    addButton(0, QStringLiteral("Bei &POP3-Server anmelden"), frame5_, 0, 0, 3015, 375);
    addButton(1, QStringLiteral("Markierte Mails &löschen"), frame5_, 0, 480, 3015, 375)
        ->setEnabled(false);
    addButton(20, QStringLiteral("&Info"), frame5_, 3420, 0, 1035, 375);
    addButton(21, QStringLiteral("&Hilfe"), frame5_, 4560, 0, 1095, 375);
    addButton(22, QStringLiteral("&Ende"), frame5_, 3420, 480, 2235, 375);

    QFont small(QStringLiteral("Arial"));
    small.setPointSizeF(6.75);
    const struct {
        int index;
        const char* caption;
        int left, width;
    } selectionButtons[] = {
        {6, "Mar&kierung löschen", 0, 1575},  {5, "Auswahl der &Markierung hinzufügen", 1620, 2775},
        {2, "Aus&wahl löschen", 4440, 1455},  {3, "&Alle auswählen", 5940, 1335},
        {4, "Auswahl &umkehren", 7320, 1695},
    };
    for (const auto& b : selectionButtons)
        addButton(b.index, QString::fromUtf8(b.caption), frame4_, b.left, 0, b.width, 300)
            ->setFont(small);

    sbar_ = new QStatusBar(this);
    sbar_->setObjectName(QStringLiteral("Sbar"));
    sbar_->setSizeGripEnabled(false);
    statusPanel_ = new QLabel(sbar_);
    statusPanel_->setObjectName(QStringLiteral("SbarPanel1"));
    statusPanel_->setTextFormat(Qt::PlainText);
    statusPanel_->setMinimumWidth(TwipsToPixels(6180));
    timePanel_ = new QLabel(sbar_);
    timePanel_->setObjectName(QStringLiteral("SbarPanel2"));
    timePanel_->setAlignment(Qt::AlignCenter);
    timePanel_->setFixedWidth(TwipsToPixels(1440));
    datePanel_ = new QLabel(sbar_);
    datePanel_->setObjectName(QStringLiteral("SbarPanel3"));
    datePanel_->setAlignment(Qt::AlignCenter);
    datePanel_->setFixedWidth(TwipsToPixels(1440));
    sbar_->addWidget(statusPanel_, 1);
    sbar_->addPermanentWidget(timePanel_);
    sbar_->addPermanentWidget(datePanel_);

    // The time and date panels keep themselves current.
    clock_ = new QTimer(this);
    clock_->setObjectName(QStringLiteral("SbarClock"));
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, &Form1::updateClock);
    clock_->start();
    updateClock();

    tick_ = new QTimer(this);
    tick_->setObjectName(QStringLiteral("Tick"));
    tick_->setInterval(1000);
}

QPushButton* Form1::addButton(int index, const QString& caption, QWidget* container, int left,
                              int top, int width, int height) {
    auto* button = new QPushButton(caption, container);
    button->setObjectName(QStringLiteral("Btn") + QString::number(index));
    button->setGeometry(TwipsRect(left, top, width, height));
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, index] { ButtonClicked(index); });
    buttons_.insert(index, button);
    return button;
}

void Form1::setTabOrder() {
    const QList<QWidget*> order = {
        buttons_[0], buttons_[1], buttons_[20], buttons_[21], buttons_[22], lv_,        buttons_[6],
        buttons_[5], buttons_[2], buttons_[3],  buttons_[4],  t_,           timeOutLst_};
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void Form1::updateClock() {
    const QDateTime now = QDateTime::currentDateTime();
    timePanel_->setText(now.toString(QStringLiteral("HH:mm")));
    datePanel_->setText(now.toString(QStringLiteral("dd.MM.yyyy")));
}

void Form1::Load() {
    KVSAMMLUNG::RestoreFormPlacement(this);
    setCaption(ProgramName());
    session_->Timeout().FillTimeOutList();
    session_->Record().TimeOutReady = true;
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == timeOutLst_ && event->type() == QEvent::FocusOut)
        session_->Timeout().TimeOutListLostFocus();
    return QWidget::eventFilter(watched, event);
}

void Form1::ButtonClicked(int index) {
    switch (index) {
    case 0:
        ShowLoginForm(this, *session_, *services_.prompts, *passwords_);
        break;
    case 1:
        // While a deletion pass or the listing after it runs, a second pass waits.
        if (ListStillLoading(session_->Record(), *services_.prompts))
            break;
        if (services_.prompts->show(Prompts::Icon::Question,
                                    QStringLiteral("Alle markierten Nachrichten löschen?"),
                                    Prompts::Buttons::YesNo) == Prompts::Answer::Yes)
            session_->DeleteMarked();
        break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        lv_->selection()->ApplySelectionCommand(index - 1);
        break;
    case 22:
        close();
        break;
    default:
        break;
    }
}

// A double click on a row previews its message; on an empty list or without a selected row it
// does nothing.
void Form1::PreviewRequested() {
    const QString rowText = lv_->selectedRowText();
    if (rowText.isEmpty() || !lv_->selectionModel()->hasSelection())
        return;
    if (ListStillLoading(session_->Record(), *services_.prompts))
        return;
    session_->RequestPreview(rowText);
}

void Form1::ShowPreview(const QString& reply) {
    if (!bodyForm_)
        bodyForm_ = new BodyForm(this);
    bodyForm_->setBodyText(reply);
    bodyForm_->setWindowTitle(caption() +
                              QStringLiteral(", erste (max.) 200 Zeilen der Nachricht ") +
                              QString::number(session_->Record().MessageIndex));
    bodyForm_->show();
    bodyForm_->raise();
}

void Form1::closeEvent(QCloseEvent* event) {
    Unload();
    event->accept();
}

void Form1::Unload() {
    if (unloaded_)
        return;
    unloaded_ = true;
    services_.socket->close();

    // Both queries are made on every shutdown, the modem query first.
    const PopSession& pop = session_->Record();
    const bool modem = services_.internet->IsModemConnection();
    const bool connected = services_.internet->IsInternetConnected();
    if ((modem && pop.HangUpRequested && connected) ||
        (pop.DialedByProgram && !pop.CommandLineSession)) {
        if (services_.prompts->show(Prompts::Icon::Question,
                                    QStringLiteral("Soll die Internetverbindung beendet werden?"),
                                    Prompts::Buttons::YesNo) == Prompts::Answer::Yes)
            services_.internet->HangUpInternet();
    }
    KVSAMMLUNG::SaveFormPlacement(this);
}

void Form1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    dockStatusBar();
}

// The status bar docks itself at the bottom edge, over the whole width.
void Form1::dockStatusBar() {
    const int barHeight = TwipsToPixels(315);
    sbar_->setGeometry(0, height() - barHeight, width(), barHeight);
}

void Form1::setCaption(const QString& caption) {
    setWindowTitle(caption);
}

QString Form1::caption() const {
    return windowTitle();
}

void Form1::setStatusText(const QString& text) {
    statusPanel_->setText(text);
}

void Form1::setButtonEnabled(int index, bool enabled) {
    if (QPushButton* b = buttons_.value(index))
        b->setEnabled(enabled);
}

void Form1::setListFrameCaption(const QString& caption) {
    frame2_->setTitle(caption);
}

void Form1::setTickRunning(bool running) {
    if (running)
        tick_->start();
    else
        tick_->stop();
}

void Form1::setTickBarRange(int minimum, int maximum) {
    tickBar_->setRange(minimum, maximum);
}

void Form1::setTickBarValue(int value) {
    tickBar_->setValue(value);
}

void Form1::setTimeOutEntries(const QStringList& entries) {
    timeOutLst_->clear();
    timeOutLst_->addItems(entries);
}

int Form1::timeOutEntryCount() const {
    return timeOutLst_->count();
}

void Form1::selectTimeOutEntry(int position) {
    timeOutLst_->setCurrentIndex(position);
}

int Form1::selectedTimeOutPosition() const {
    return timeOutLst_->currentIndex();
}

QString Form1::selectedTimeOutText() const {
    return timeOutLst_->currentText();
}
