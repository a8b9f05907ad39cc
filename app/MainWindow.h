#pragma once

#include "app/QtUiHandover.h"
#include "engine/run/CollectionRun.h"

#include <QMainWindow>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class TLogBox;
class TRunProgressBar;
class TUrlLabel;

// The program's main window: address and folder boxes, the start and exit buttons, the
// log and the status bar. It owns the engine that its runs share, so it must outlive
// every task; the program ends the process instead of destroying it.
class TMainWindow : public QMainWindow, public IRunWindow {
public:
    explicit TMainWindow(TSettings settings, QWidget* parent = nullptr);
    ~TMainWindow() override;

    void AddLog(const std::string& text) override;
    void ReaderEnded() override;
    void DownloadFinished(const TRunResult& result) override;
    void ProgressChanged(const TRunProgress& progress) override;

    TEngine& Engine() { return engine_; }
    // The run the start button began last; null before the first.
    const std::shared_ptr<TCollectionRun>& CurrentRun() const { return run_; }

    // The log is emptied before an entry once it shows more lines than this.
    static constexpr int kMaxLogLines = 4000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void ConnectHandlers();
    void PlaceFullWidthControls();

    void FormCreate();
    void FormShow();
    void StartUpdateCheck();
    void btnDownloadClick();
    void edturlExit();
    void btnCloseClick();

    // The bar shows the current run, whichever run reported.
    void ShowRunProgress();

    // Lines as the log box shows them, wrapped lines counted one by one.
    int LogLineCount() const;

    QLabel* lbl1 = nullptr;
    QLineEdit* edturl = nullptr;
    QLabel* lbl2 = nullptr;
    QLineEdit* edtSavePath = nullptr;
    QPushButton* btnDownload = nullptr;
    TLogBox* mmoLog = nullptr;
    QPushButton* btnClose = nullptr;
    TUrlLabel* lbl3 = nullptr;
    TUrlLabel* lbl4 = nullptr;
    QStatusBar* stat = nullptr;
    QLabel* statPanel = nullptr;
    TRunProgressBar* prgRun = nullptr;
    QWidget* wbGG = nullptr;  // the banner's web view; none in a build without the banner

    TQtUiHandover ui_;
    TEngine engine_;
    std::shared_ptr<TCollectionRun> run_;
    // Runs whose pictures have not all ended; an earlier run may end after a later started.
    std::vector<std::shared_ptr<TCollectionRun>> runsGoing_;
    QString ownFolder_;
    bool shown_ = false;
};
