/*
 * Builds the login window and takes the user from opening the data store to a checked login. The
 * constructor creates and wires the controls; load() has to follow, because it opens the store
 * that logIn() and changePassword() work on. Results leave as signals: loggedIn() after a
 * successful login, storeUnavailable() when the store does not open, databaseSettingsRequested()
 * from its button. The window is deleted after it closes, so its pointer must not be used from
 * then on.
 */
#include "login/gui/LoginWindow.h"

#include "appearance/gui/SkinFramework.h"
#include "foundation/ProductSettings.h"
#include "login/DbSettings.h"
#include "login/LoginLogic.h"
#include "login/gui/PasswordDialog.h"
#include "store/ProgramStore.h"
#include "store/UserSession.h"
#include "widgets/FixedDialog.h"
#include "widgets/GuiSetup.h"
#include "widgets/MsgBox.h"
#include "widgets/Seams.h"
#include "widgets/Twips.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace {
const QString loginTitle = QStringLiteral("用户登录");

// Returns the pointer it was given, so a control can be created, placed and stored in one
// expression. The four numbers are twips, which Twips::rect() turns into the widget's geometry.
template <typename W> W *place(W *w, const QString &name, int l, int t, int width, int h) {
    w->setObjectName(name);
    w->setGeometry(Twips::rect(l, t, width, h));
    return w;
}

// The product banner, with the program's version at the lower right of the
// part the window shows (the banner is wider than the window).
QPixmap bannerWithVersion(const QSize &size, int shownWidth, const QString &versionText) {
    QPixmap banner = QPixmap(QStringLiteral(":/images/banner.svg")).scaled(size);
    QPainter painter(&banner);
    QFont font(QStringLiteral("宋体"));
    // The sizes follow the banner's height: at 60 pixels the font is max(9, 12) = 12 pixels, the
    // right margin 6 and the bottom margin 3. The lower limit of 9 keeps the text legible on a low
    // banner.
    font.setPixelSize(qMax(9, size.height() / 5));
    painter.setFont(font);
    painter.setPen(QColor(0x1d, 0x4f, 0x91));
    const int margin = size.height() / 10;
    // Aligned to the smaller of the shown and the full width; against the full banner the text
    // would end in the part the window cuts off.
    painter.drawText(QRect(0, 0, qMin(shownWidth, size.width()) - margin, size.height() - margin / 2),
                     Qt::AlignRight | Qt::AlignBottom, versionText);
    return banner;
}
} // namespace

LoginWindow::LoginWindow(ProgramStore &store, UserSession &user, SkinFramework &skin, QWidget *parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      store_(store), user_(user), skin_(skin) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("登录系统"));
    // The deletion waits for the event loop, so the statements after close() in load() still run
    // on a live object.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(Twips::font(QStringLiteral("宋体"), 12));
    setFixedSize(Twips::size(7080, 4380));

    banner_ = place(new QLabel(this), QStringLiteral("Image1"), 0, 0, 7500, 900);
    const QString versionText = QStringLiteral("版本 ") + GuiSetup::productVersion();
    // width() is the fixed width set above, so setFixedSize() has to come before this call.
    banner_->setPixmap(bannerWithVersion(banner_->size(), width(), versionText));
    banner_->setAccessibleDescription(versionText);
    banner_->setCursor(Qt::PointingHandCursor);
    banner_->setAccessibleName(QStringLiteral("Vorlane混凝土送货管理系统"));
    banner_->installEventFilter(this);

    labels_[0] = FixedDialog::addLabel(this, QStringLiteral("lbl(0)"), QStringLiteral("用 户 名"),
                                       {1680, 1485, 1215, 255});
    userBox_ = place(new QComboBox(this), QStringLiteral("Combo1"), 3000, 1440, 2415, 360);
    userBox_->setEditable(true);
    // A name typed by hand and confirmed with Enter does not become an entry of the list.
    userBox_->setInsertPolicy(QComboBox::NoInsert);
    FixedDialog::keepTypedText(userBox_);
    FixedDialog::nameByLabel(userBox_, labels_[0]);

    labels_[1] = FixedDialog::addLabel(this, QStringLiteral("lbl(1)"), QStringLiteral("密    码"),
                                       {1680, 2085, 975, 255});
    passwordBox_ = place(new QLineEdit(this), QStringLiteral("Text1(2)"), 3000, 2040, 2415, 360);
    FixedDialog::setPasswordStyle(passwordBox_);
    FixedDialog::nameByLabel(passwordBox_, labels_[1]);
    connect(passwordBox_, &QLineEdit::returnPressed, this, [this] { logIn(); });

    labels_[2] = place(new QLabel(QStringLiteral("初始密码:") + ProductSettings::initialPassword(), this),
                       QStringLiteral("lbl(2)"), 5520, 2160, 1575, 255);
    labels_[2]->setAccessibleName(labels_[2]->text());
    labels_[2]->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal, so this label and the banner both send their events through
    // eventFilter().
    labels_[2]->installEventFilter(this);

    const QList<QPushButton *> buttons = FixedDialog::addButtons(
        this, QStringLiteral("cmdLog"),
        {{"登录", 1680, 2880}, {"离开", 3960, 2880}, {"密码修改", 3960, 3840}, {"数据配置", 5520, 3840}},
        1455, 375);
    // buttons_ holds exactly four pointers, so the list above must keep that length; its order
    // gives the indexes used in the connections below their meaning.
    std::copy(buttons.begin(), buttons.end(), buttons_);
    connect(buttons_[0], &QPushButton::clicked, this, &LoginWindow::logIn);
    connect(buttons_[1], &QPushButton::clicked, this, &QWidget::close);
    connect(buttons_[2], &QPushButton::clicked, this, &LoginWindow::changePassword);
    // One signal forwards the other: the window opens no settings dialog itself and stays open.
    connect(buttons_[3], &QPushButton::clicked, this, &LoginWindow::databaseSettingsRequested);

    setTabOrder(userBox_, passwordBox_);
    setTabOrder(passwordBox_, buttons_[0]);
    FixedDialog::centreOnScreen(this);
}

bool LoginWindow::load() {
    skin_.loadStartupSkin();
    QString failure = store_.open();
    if (!failure.isEmpty()) {
        // The settings dialog that follows shows that server.
        if (!DbSettings::EmbeddedInUse(DbSettings::SettingsFile()))
            failure += QStringLiteral("\n\n请在接下来的“数据库配置”中检查数据库服务器的设置后保存，"
                                      "或改回本机数据库。");
        MsgBox::warning(this, failure, QStringLiteral("初始化设置"));
        close();
        Q_EMIT storeUnavailable();
        return false;
    }
    const QString last = LoginLogic::LastLoginEntry();
    passwordBox_->clear();
    // A user list that cannot be read does not stop the login: the box is editable, so the name
    // can be typed, and load() still returns true.
    try {
        userBox_->addItems(LoginLogic::UserEntries(store_.data()));
    } catch (const DbError &e) {
        MsgBox::warning(this, QStringLiteral("无法读取用户列表：\n") + e.description(),
                        QStringLiteral("初始化设置"));
    }
    // Filling an empty box selects its first entry, so the selection is moved to the last user, or
    // to none when findText() gives -1. The edit text has to be set second, because a change of
    // index rewrites it; a remembered name missing from the list still shows this way.
    userBox_->setCurrentIndex(userBox_->findText(last, Qt::MatchExactly | Qt::MatchCaseSensitive));
    userBox_->setEditText(last);
    return true;
}

QString LoginWindow::userBoxText() const {
    return userBox_->currentText();
}

// exec() blocks until the dialog ends, so the connection it refers to only has to stay valid
// during this call. An empty user box is not stopped here; the dialog reports it when a change is
// tried.
void LoginWindow::changePassword() {
    PasswordDialog dialog(store_.data(), userBox_->currentText(), this);
    dialog.exec();
}

// Reached from the button and from Enter in the password box. Each failure leaves the window open
// for another try; only a successful login emits loggedIn() and closes.
void LoginWindow::logIn() {
    LoginLogic::LoginResult result;
    try {
        result = LoginLogic::Login(store_.data(), user_, userBox_->currentText(), passwordBox_->text());
    } catch (const DbError &e) {
        MsgBox::warning(this, e.description(), loginTitle);
        return;
    }
    switch (result.outcome) {
    case LoginLogic::LoginOutcome::NoSuchUser:
        MsgBox::warning(this, QStringLiteral("无此用户"), loginTitle);
        return;
    case LoginLogic::LoginOutcome::WrongPassword:
        MsgBox::warning(this, QStringLiteral("密码错误"), loginTitle);
        passwordBox_->clear();
        passwordBox_->setFocus();
        return;
    case LoginLogic::LoginOutcome::LoggedIn:
        // Failing to remember the user does not undo the login: the warning is shown and the flow
        // goes on.
        if (!result.iniError.isEmpty())
            MsgBox::warning(this, QStringLiteral("登录成功，但无法记住本次登录的用户：\n") + result.iniError,
                            loginTitle);
        // Emitted before close(), so a receiver that opens the next window has done so while this
        // one is still there.
        Q_EMIT loggedIn();
        close();
        return;
    }
}

void LoginWindow::openWebPage() {
    Shell::openUrl(QUrl(ProductSettings::webSite()));
}

void LoginWindow::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // The event arrives on losing activation as well, hence the isActiveWindow() test. Coming back
    // to the window always puts the cursor in the password box, even if the user box had it
    // before.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        passwordBox_->setFocus();
}

void LoginWindow::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    passwordBox_->setFocus();
}

bool LoginWindow::eventFilter(QObject *watched, QEvent *event) {
    // The event type is tested before the cast, since only mouse events may be cast to
    // QMouseEvent. Returning true ends the handling of that release; other events go on to the
    // base class.
    if ((watched == banner_ || watched == labels_[2]) && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        openWebPage();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
