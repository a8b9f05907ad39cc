#pragma once

#include "engine/Settings.h"
#include "engine/page/FetchedText.h"
#include "engine/page/FullSizeRules.h"
#include "platform/Result.h"

#include <functional>
#include <memory>
#include <vector>
#include <string>

class TNamedSizes;
class TPictureList;
struct TRenderedPage;

// The name a picture is saved under, and the file under its own name when it had to take
// another (that file may hold the same bytes).
struct TChosenName {
    std::string name;
    std::string existingPath;
};
// Gives the name a picture is saved under, from the name it would have.
using TNameChooser = std::function<TChosenName(const std::string& fileName)>;

// What became of one picture a collector handed on. Skipped: no http or https address.
enum class TPictureStart { Started, Kept, Cancelled, Skipped };

// What a collector needs of the reader that runs it.
class ICollectorHost {
public:
    virtual ~ICollectorHost() = default;

    virtual const TSettings& Settings() const = 0;
    // The page's script is to run before its pictures are read.
    virtual bool RenderWanted() const = 0;
    // Pictures are asked for in the largest version the full-size rules name.
    virtual bool FullSizeWanted() const { return Settings().FullSize.Enabled; }
    // The folder the run saves into, ending with "/".
    virtual const std::string& SaveDir() const = 0;
    virtual bool Cancelled() const = 0;
    // Shows one line in the log.
    virtual void Log(const std::string& text) = 0;
    // GET of what the page needs; a failure is logged behind errorPrefix, the page counts as
    // not read, and the failure comes back.
    virtual TResult<TFetchedText> FetchLogged(const std::string& url,
                                              const std::string& errorPrefix) = 0;
    // GET of what the page can do without; a failure is only given back.
    virtual TResult<TFetchedText> FetchQuietly(const std::string& url) = 0;
    // A page that could not be read for reason: logged, the page counts as not read.
    virtual void PageNotRead(const std::string& reason) = 0;
    // A list file that could not be written: logged with its reason, the page not read whole.
    virtual void ListNotWritten(const std::string& reason) = 0;
    // Starts the download of one picture into folder, logs, counts and lists it; nothing
    // when the run is cancelled, when address is no http or https address (logged once) or,
    // with no-clobber, when folder + fileName is already there (then logged). chooseName,
    // when given, picks the name it is saved under. candidates, when given, are the
    // addresses asked in turn, the last of them the page's own; sizes, when given, the
    // further sizes of the picture the page names later.
    virtual TPictureStart StartPicture(const std::string& address, const std::string& folder,
                                       const std::string& fileName, TPictureList& pictures,
                                       const TNameChooser& chooseName = {},
                                       std::vector<TFullSizeCandidate> candidates = {},
                                       std::shared_ptr<TNamedSizes> sizes = {}) = 0;
    // Runs the page at url in the render helper: what it showed, or the reason it gave no
    // whole answer (missing, crashed, over its time, stopped).
    virtual TResult<TRenderedPage> RenderPage(const std::string& url) = 0;
};
