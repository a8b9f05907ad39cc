#pragma once

#include <QString>

// What the window keeps across starts, in the user's settings file.
class TWindowSettings {
public:
    // Where pictures go unless the user chose otherwise: the user's pictures folder.
    static QString DefaultFolder();

    // The folder the box proposes at start: the last one used, else the default.
    QString ProposedFolder() const;
    // A folder that stamped a new folder below base is remembered as base.
    void RememberFolder(const QString& runFolder, const QString& base);

    // Whether the window may ask the maker's site for its start-up notice and banner.
    bool AsksMakerSite() const;

    // Whether runs start with the page's script run; on unless the user turned it off.
    bool RunsPageScript() const;
    void SetRunsPageScript(bool on);

    // Whether runs save each picture's original; on unless the user turned it off.
    bool SavesOriginals() const;
    void SetSavesOriginals(bool on);

    static constexpr const char* kFullSizeKey = "collect/fullSize";
    static constexpr const char* kRunScriptKey = "collect/runPageScript";
    static constexpr const char* kLastFolderKey = "folders/last";
    static constexpr const char* kAskMakerKey = "network/askMakerSite";
};
