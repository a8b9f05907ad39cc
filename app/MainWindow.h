#pragma once

#include "app/QtUiHandover.h"
#include "app/WindowSettings.h"
#include "engine/run/CollectionRun.h"

#include <QMainWindow>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStatusBar;
class TLogBox;
class TPictureView;
class TRunProgressBar;
class TUrlLabel;

// The program's main window: address and folder boxes, the start, stop and exit buttons, the
// log beside the pictures of the run, and the status bar. It owns the engine that its runs
// share, so it must outlive every task: closing it stops its runs, and the program destroys
// the network (joining every thread) before the window.
class TMainWindow : public QMainWindow, public IRunWindow {
public:
    // network outlives the window.
    TMainWindow(TSettings settings, TNetwork& network, QWidget* parent = nullptr);
    ~TMainWindow() override;

    void AddLog(const std::string& text) override;
    void ReaderEnded() override;
    void DownloadFinished(const TRunResult& result) override;
    void ProgressChanged(const TRunProgress& progress) override;
    void PictureStarted(const std::string& address) override;
    void PictureEnded(const TPictureReport& report) override;

    TEngine& Engine() { return engine_; }

    // The log is emptied before an entry once it shows more lines than this.
    static constexpr int kMaxLogLines = 4000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The parts of the window, top to bottom.
    void BuildControls();
    void SetUpFrame();
    QWidget* BuildBannerStrip(QWidget* client);
    QLayout* BuildAddressRows(QWidget* client);
    QLayout* BuildButtonRow(QWidget* client);
    QSplitter* BuildResultPanes(QWidget* client);
    QLayout* BuildLinkRow(QWidget* client);
    void BuildStatusBar();
    void SetTabOrder();
    void ConnectHandlers();

    void FillControls();
    void FirstShown();
    void StartUpdateCheck();
    void StartRun();
    void StopRun();
    void AddressLeft();
    void OpenLatestFolder();
    void OpenLogin();
    void Quit();

    // The bar shows the current run, whichever run reported.
    void ShowRunProgress();
    void ShowStatus(const QString& text);

    // Lines as the log box shows them, wrapped lines counted one by one.
    int LogLineCount() const;

    QLabel* addressLabel_ = nullptr;
    QLineEdit* addressBox_ = nullptr;
    QLabel* folderLabel_ = nullptr;
    QLineEdit* folderBox_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* openFolderButton_ = nullptr;
    QPushButton* quitButton_ = nullptr;
    QCheckBox* renderBox_ = nullptr;  // runs the page's script first
    QCheckBox* fullSizeBox_ = nullptr;  // saves each picture's original
    QPushButton* loginButton_ = nullptr;  // opens the marketplace's login page
    QSplitter* resultPanes_ = nullptr;
    TLogBox* logBox_ = nullptr;
    TPictureView* pictureView_ = nullptr;
    TUrlLabel* creditLink_ = nullptr;
    TUrlLabel* shopLink_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* statusText_ = nullptr;
    TRunProgressBar* progressBar_ = nullptr;
    QWidget* bannerStrip_ = nullptr;  // the banner's web view; none without the banner

    TWindowSettings stored_;
    TQtUiHandover ui_;
    TEngine engine_;
    std::shared_ptr<TCollectionRun> run_;
    // Runs whose pictures have not all ended; an earlier run may end after a later started.
    std::vector<std::shared_ptr<TCollectionRun>> runsGoing_;
    // The folder the box proposes; leaving the address stamps a new folder below it.
    QString baseFolder_;
    bool shown_ = false;
};
