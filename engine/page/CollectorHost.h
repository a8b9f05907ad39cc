#pragma once

#include "engine/Settings.h"

#include <functional>
#include <string>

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
    // The folder the run saves into, ending with "/".
    virtual const std::string& SaveDir() const = 0;
    virtual bool Cancelled() const = 0;
    // Shows one line in the log.
    virtual void Log(const std::string& text) = 0;
    // GET of what the page needs; a failure is logged behind errorPrefix, the page counts as
    // not read, and false comes back. finalUrl is the address after redirects.
    virtual bool FetchLogged(const std::string& url, const std::string& errorPrefix,
                             std::string& body, std::string& finalUrl) = 0;
    // GET of what the page can do without; a failure only gives false.
    virtual bool FetchQuietly(const std::string& url, std::string& body,
                              std::string& finalUrl) = 0;
    // A list file that could not be written: logged with its reason, the page not read whole.
    virtual void ListNotWritten(const std::string& reason) = 0;
    // Starts the download of one picture into folder, logs, counts and lists it; nothing
    // when the run is cancelled, when address is no http or https address (logged once) or,
    // with no-clobber, when folder + fileName is already there (then logged). chooseName,
    // when given, picks the name it is saved under.
    virtual TPictureStart StartPicture(const std::string& address, const std::string& folder,
                                       const std::string& fileName, TPictureList& pictures,
                                       const TNameChooser& chooseName = {}) = 0;
    // Runs the page at url in the render helper; false with the reason when it gave no
    // whole answer (missing, crashed, over its time, stopped).
    virtual bool RenderPage(const std::string& url, TRenderedPage& page,
                            std::string& reason) = 0;
};
