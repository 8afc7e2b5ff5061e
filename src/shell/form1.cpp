#include "shell/form1.h"

#include "connection/internetconnection.h"
#include "help/clickaction.h"
#include "help/help.h"
#include "help/infoform.h"
#include "help/promopicture.h"
#include "help/weblinks.h"
#include "list/messagelist.h"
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
#include "shell/captionedframe.h"
#include "shell/commandline.h"
#include "shell/enterpressesbutton.h"
#include "shell/keyringnotices.h"
#include "shell/modresizeapp.h"
#include "shell/selectionbuttons.h"
#include "util/prompts.h"
#include "util/twips.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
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
    , passwords_(new PasswordKeeper(*services.secrets, PasswordKeeper::DefaultNoAnswerMs, this))
    , keyringNotices_(std::make_unique<KeyringNotices>(*log_, *services.prompts)) {
    setObjectName(QStringLiteral("Form1"));
    // The design geometry was laid out for an 8-point interface font.
    QFont designFont = font();
    designFont.setPointSize(8);
    setFont(designFont);
    services_.socket->setParent(this);
    services_.socket->setObjectName(QStringLiteral("Pop3Sock"));
    createControls();
    setTabOrder();
    session_ = new Session(*services_.socket, *list_, *log_, *services_.prompts,
                           *services_.internet, this);
    renderLater_ = new QTimer(this);
    renderLater_->setSingleShot(true);
    list_->SetAppendBatchDelay(2 * RenderIntervalMs);
    t_->setFlushDelay(2 * RenderIntervalMs);
    connect(renderLater_, &QTimer::timeout, this, &Form1::render);
    connect(session_, &Session::displayChanged, this, &Form1::displayChanged);
    connect(session_, &Session::previewReady, this, &Form1::ShowPreview);
    connect(passwords_, &PasswordKeeper::failed, this,
            [this](PasswordKeeper::Failure failure, bool whileSaving) {
                keyringNotices_->Report(failure, whileSaving);
            });
    connect(tick_, &QTimer::timeout, session_, &Session::Tick);
    connect(lv_, &MessageListView::columnClicked, this, [this](int column) {
        session_->SortByColumn(column);
        render();
    });
    connect(lv_, &MessageListView::enterPressed, this,
            [this] { lv_->selection()->ToggleMarksOfSelection(); });
    connect(lv_, &MessageListView::rowDoubleClicked, this, &Form1::PreviewRequested);
    connect(timeOutLst_, &QComboBox::currentIndexChanged, session_, &Session::SetTimeOutPosition);
    Help::OnClick(image1_, [this] { Help::OpenHomePage(*services_.opener); });
    Help::OnClick(image2_, [this] { Help::OpenHomePage(*services_.opener); });
    timeOutLst_->installEventFilter(this);
    render();
    LetEnterPressButtons(this);
    resize(TwipsToPixels(DesignClientWidth), TwipsToPixels(DesignClientHeight));
    dockStatusBar();
}

Form1::~Form1() = default;

bool Form1::Load(const QStringList& commandLineParameters) {
    ModresizeApp::StoreDesignLayout(this);
    KVSAMMLUNG::RestoreFormPlacement(this);
    Help::PlacePromoPicture(image1_, image2_);
    session_->FillTimeOutList();
    session_->MarkTimeOutReady();
    // The first control of the tab order; it takes the focus when the window is shown.
    buttons_[0]->setFocus(Qt::OtherFocusReason);
    const bool show = ProcessCommandLine(
        commandLineParameters, {*session_, *services_.prompts, [this] { close(); },
                                [this] { Help::ShowHelp(*services_.prompts, *services_.opener); }});
    render();
    return show;
}

// The time-out list loses the focus when the user moves on to another control; opening its own
// drop-down or switching to another window does not count.
bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == timeOutLst_ && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
            !timeOutLst_->view()->isVisible())
            session_->TimeOutListLostFocus();
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::ButtonClicked(int index) {
    switch (index) {
    case 0:
        // The dialog is gone from the screen before the log-on starts, so a message of the
        // connection check does not appear over it.
        if (const std::optional<Account> account =
                ShowLoginForm(this, *services_.prompts, *passwords_)) {
            session_->SetAccount(*account);
            session_->ConnectSession();
        }
        break;
    case 1:
        session_->RequestDeletion();
        break;
    case 20:
        Help::ShowInfoForm(this, *services_.opener);
        break;
    case 21:
        Help::ShowHelp(*services_.prompts, *services_.opener);
        break;
    case 22:
        close();
        break;
    default:
        if (const std::optional<MessageSelection::Mode> mode = SelectionModeOfButton(index))
            lv_->selection()->ApplySelectionCommand(*mode);
        break;
    }
    render();
}

// A double click on a row previews its message; on an empty list or without a selected row it
// does nothing.
void Form1::PreviewRequested() {
    const QString rowText = lv_->selectedRowText();
    if (rowText.isEmpty() || !lv_->selectionModel()->hasSelection())
        return;
    session_->RequestPreview(rowText);
    render();
}

void Form1::ShowPreview(const QString& reply, const QString& title) {
    if (!bodyForm_)
        bodyForm_ = new BodyForm(this);
    bodyForm_->setBodyText(reply);
    bodyForm_->setWindowTitle(title);
    bodyForm_->show();
    bodyForm_->raise();
}

void Form1::closeEvent(QCloseEvent* event) {
    // A log-on waiting for the Internet connection runs below this event: its wait ends first
    // (a dial is given up), and the close follows from the event loop once the log-on has
    // returned.
    if (!unloaded_ && services_.internet->IsWaiting()) {
        services_.internet->CancelWait();
        event->ignore();
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
        return;
    }
    Unload();
    event->accept();
}

void Form1::Unload() {
    if (unloaded_)
        return;
    unloaded_ = true;
    session_->Shutdown();
    // The program ends with its main window: an open preview goes with it.
    if (bodyForm_)
        bodyForm_->close();

    session_->OfferHangUp();
    KVSAMMLUNG::SaveFormPlacement(this);
}

void Form1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ModresizeApp::ApplyProportionalLayout(this);
    dockStatusBar();
}

// A listing publishes several times per message; drawing each of them would cost far more than
// the protocol. While the session is busy the widgets follow at most every RenderIntervalMs
// (the first change after a quiet spell at once); a session at rest is shown at once, so the
// end state is on the screen as soon as the session reaches it. The one-second tick follows
// every change, as its timing is the session's, not the screen's.
//
// New rows and log entries are shown with the same pass, so the screen is drawn once per pass
// and not once for each of them; their own batch timers only catch what comes without a change
// of the display.
void Form1::displayChanged() {
    followTick();
    if (session_->Display().atRest || !sinceRender_.isValid() ||
        sinceRender_.elapsed() >= RenderIntervalMs) {
        render();
        return;
    }
    if (!renderLater_->isActive())
        renderLater_->start(RenderIntervalMs - static_cast<int>(sinceRender_.elapsed()));
}

void Form1::followTick() {
    const bool running = session_->Display().tickRunning;
    if (running == tick_->isActive())
        return;
    if (running)
        tick_->start();
    else
        tick_->stop();
}

// Shows what the session publishes. The time-out list's own change notice is held back here:
// only the user's choices go to the session.
void Form1::render() {
    renderLater_->stop();
    sinceRender_.start();
    list_->ShowPendingRows();
    t_->flush();
    const SessionDisplay& d = session_->Display();
    setWindowTitle(d.caption);
    statusPanel_->setText(d.statusText);
    buttons_[0]->setEnabled(d.loginEnabled);
    buttons_[1]->setEnabled(d.deleteEnabled);
    frame2_->setCaption(d.listFrameCaption);
    followTick();
    tickBar_->setRange(0, d.waitMaximum);
    tickBar_->setValue(d.waitValue);
    const QSignalBlocker quiet(timeOutLst_);
    if (timeOutLst_->count() != d.timeOutEntries.size()) {
        timeOutLst_->clear();
        timeOutLst_->addItems(d.timeOutEntries);
    }
    timeOutLst_->setCurrentIndex(d.timeOutPosition);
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
