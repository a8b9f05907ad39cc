#include "app/LoginWindow.h"

#include <QDialog>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

constexpr int kLoginWidth = 1000;
constexpr int kLoginHeight = 720;

// The login page in a persistent profile: what the marketplace sets there is kept on disk,
// session cookies too, so that one login serves the later runs.
class TLoginWindow : public QDialog {
public:
    TLoginWindow(QWidget* parent, const QString& folder, const QUrl& page) : QDialog(parent)
    {
        setObjectName(QStringLiteral("loginWindow"));
        setWindowTitle(QStringLiteral("登录淘宝"));
        setAttribute(Qt::WA_DeleteOnClose);
        profile_ = new QWebEngineProfile(QStringLiteral("login"), this);
        profile_->setPersistentStoragePath(folder);
        profile_->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
        view_ = new QWebEngineView(profile_, this);
        view_->setObjectName(QStringLiteral("loginView"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view_);
        resize(kLoginWidth, kLoginHeight);
        view_->load(page);
    }
    // The page goes before the profile it lives in.
    ~TLoginWindow() override { delete view_; }

private:
    QWebEngineProfile* profile_ = nullptr;
    QWebEngineView* view_ = nullptr;
};

}  // namespace

bool LoginWindowAvailable()
{
    return true;
}

QWidget* OpenLoginWindow(QWidget* parent, const QString& folder, const QUrl& page)
{
    auto* window = new TLoginWindow(parent, folder, page);
    window->show();
    return window;
}
