#pragma once

#include "session/bodyform.h"

#include <QElapsedTimer>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <memory>

class CaptionedFrame;
class InternetConnection;
class KeyringNotices;
class PasswordKeeper;
class SecretStore;
class ShellOpener;
class MessageList;
class MessageListView;
class Pop3Socket;
class Prompts;
class ProtocolLog;
class ProtocolLogView;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;
class Session;

// The platform services the main window works with; main() passes the real ones, tests fakes.
struct Form1Services {
    Pop3Socket* socket;           // taken over by the window as its Pop3Sock
    Prompts* prompts;             // message boxes
    InternetConnection* internet; // online check, dial-up and hang-up
    SecretStore* secrets;         // the desktop's keyring for the account password
    ShellOpener* opener;          // opens the manual, web addresses and mail links
};

// The main window: message list, command buttons, protocol log, time-out controls and status
// bar. It routes every user action to the part of the program that handles it and shows what
// the session publishes.
class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(const Form1Services& services, QWidget* parent = nullptr);
    ~Form1() override;

    // The start-up sequence; main() runs it once before the window is first shown, with the
    // parameters that followed the program's name. False: the program is to end at once
    // without showing the window (hang-up mode).
    bool Load(const QStringList& commandLineParameters = {});

    Session& session() { return *session_; }
    MessageList& messageList() { return *list_; }
    MessageListView& messageListView() { return *lv_; }
    // The open preview window, if any.
    BodyForm* bodyForm() const { return bodyForm_; }
    ProtocolLog& protocolLog() { return *log_; }
    QPushButton* button(int index) const { return buttons_.value(index); }

    // The design size of the client area, in twips.
    static constexpr int DesignClientWidth = 9375;
    static constexpr int DesignClientHeight = 6225;
    // The longest the widgets lag behind the session while it is busy.
    static constexpr int RenderIntervalMs = 100;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createControls();
    void setTabOrder();
    QPushButton* addButton(int index, const QString& caption, QWidget* container, int left, int top,
                           int width, int height);
    void ButtonClicked(int index);
    void PreviewRequested();
    void ShowPreview(const QString& reply, const QString& title);
    // The session's display reaches the widgets at the screen's pace: at once when the session
    // comes to rest or the user acts, otherwise at most every RenderIntervalMs.
    void displayChanged();
    void render();
    void followTick();
    void Unload();
    void updateClock();
    void dockStatusBar();

    Form1Services services_;
    ProtocolLog* log_;
    MessageList* list_;
    PasswordKeeper* passwords_;
    std::unique_ptr<KeyringNotices> keyringNotices_;
    Session* session_ = nullptr;
    QPointer<BodyForm> bodyForm_;

    CaptionedFrame* frame2_ = nullptr;
    MessageListView* lv_ = nullptr;
    QWidget* frame4_ = nullptr;
    CaptionedFrame* frame3_ = nullptr;
    ProtocolLogView* t_ = nullptr;
    QWidget* frame5_ = nullptr;
    QWidget* frame6_ = nullptr;
    QProgressBar* tickBar_ = nullptr;
    QLabel* label1_ = nullptr;
    QComboBox* timeOutLst_ = nullptr;
    QLabel* image1_ = nullptr;
    QLabel* image2_ = nullptr;
    QStatusBar* sbar_ = nullptr;
    QLabel* statusPanel_ = nullptr;
    QLabel* timePanel_ = nullptr;
    QLabel* datePanel_ = nullptr;
    QTimer* clock_ = nullptr;
    QTimer* tick_ = nullptr;
    QTimer* renderLater_ = nullptr;
    QElapsedTimer sinceRender_;
    QMap<int, QPushButton*> buttons_;
    bool unloaded_ = false;
};
