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
#include "session/session.h"
#include "session/steps.h"
#include "settings/formplacement.h"
#include "settings/loginform.h"
#include "settings/passwordkeeper.h"
#include "shell/commandline.h"
#include "shell/enterpressesbutton.h"
#include "shell/modresizeapp.h"
#include "util/programname.h"
#include "util/prompts.h"
#include "util/twips.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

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
    LetEnterPressButtons(this);
    resize(TwipsToPixels(DesignClientWidth), TwipsToPixels(DesignClientHeight));
    dockStatusBar();
}

Form1::~Form1() = default;

bool Form1::Load(const QStringList& commandLineParameters) {
    ModresizeApp::StoreDesignLayout(this);
    KVSAMMLUNG::RestoreFormPlacement(this);
    setCaption(ProgramName());
    session_->Timeout().FillTimeOutList();
    session_->Record().TimeOutReady = true;
    // The first control of the tab order; it takes the focus when the window is shown.
    buttons_[0]->setFocus(Qt::OtherFocusReason);
    return ProcessCommandLine(commandLineParameters,
                              {session_->Record(), *services_.prompts,
                               [this] { session_->ConnectSession(); }, [this] { close(); },
                               /* showHelp: wired once the help is there */ {}});
}

// The time-out list loses the focus when the user moves on to another control; opening its own
// drop-down or switching to another window does not count.
bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == timeOutLst_ && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
            !timeOutLst_->view()->isVisible())
            session_->Timeout().TimeOutListLostFocus();
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::ButtonClicked(int index) {
    switch (index) {
    case 0:
        ShowLoginForm(this, *session_, *services_.prompts, *passwords_);
        break;
    case 1:
        // While a deletion pass or the listing after it runs, a second pass waits; so does a
        // pass while a preview's reply is still arriving.
        if (ListStillLoading(session_->Record(), *services_.prompts) || refuseWhileReplying())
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
    if (ListStillLoading(session_->Record(), *services_.prompts) || refuseWhileReplying())
        return;
    session_->RequestPreview(rowText);
}

// A command started while the server's reply to the last one is still arriving would take the
// rest of that reply for its own answer.
bool Form1::refuseWhileReplying() {
    if (!session_->ReplyAwaited())
        return false;
    services_.prompts->show(
        Prompts::Icon::Information,
        QStringLiteral(
            "Bitte warten Sie, bis die Antwort des Servers vollständig eingetroffen ist ..."),
        Prompts::Buttons::Ok);
    return true;
}

void Form1::ShowPreview(const QString& reply) {
    if (!bodyForm_)
        bodyForm_ = new BodyForm(this);
    bodyForm_->setBodyText(reply);
    bodyForm_->setWindowTitle(caption() + QStringLiteral(", erste (max.) ") +
                              QString::number(PreviewLines) +
                              QStringLiteral(" Zeilen der Nachricht ") +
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
    session_->Timeout().StopReplyTimer();
    // The program ends with its main window: an open preview goes with it.
    if (bodyForm_)
        bodyForm_->close();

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
    ModresizeApp::ApplyProportionalLayout(this);
    dockStatusBar();
}

// A restored window may keep the size it had, so no resize follows; its layout was left alone
// while it was minimised.
void Form1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange &&
        (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized) &&
        !isMinimized())
        ModresizeApp::ApplyProportionalLayout(this);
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
