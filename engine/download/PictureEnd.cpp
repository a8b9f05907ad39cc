/*
 * Hands a picture's end to its run on the front end's thread: each function posts a closure
 * holding copies of its arguments and the run's shared pointer, which keeps the run alive until
 * the closure runs.
 */
#include "engine/download/PictureEnd.h"

#include "engine/run/CollectionRun.h"

namespace {

const char* const kNameWasTaken = " 原名已被占用，改存此名";

}  // namespace

void PostPictureSaved(const std::shared_ptr<TCollectionRun>& run, TSavedPicture saved)
{
    run->Engine().Ui.Post([run, saved = std::move(saved)] {
        // A picture saved under a free name logs its address and that name, with the notice
        // appended.
        if (!saved.takenName.empty())
            run->Engine().Window.AddLog(saved.url + " --> " + saved.takenName + kNameWasTaken);
        if (!saved.listError.empty())
            run->Engine().Window.AddLog(saved.listError);
        // The source address goes along only when it differs from the page's own, as for a larger
        // version; otherwise it is empty.
        run->PictureSaved(saved.shown, saved.path, saved.facts,
                          saved.url == saved.shown ? std::string() : saved.url);
    });
}

void PostPictureSkipped(const std::shared_ptr<TCollectionRun>& run, std::string shown,
                        std::string file, std::string reason, TPictureFacts facts)
{
    run->Engine().Ui.Post(
        [run, shown = std::move(shown), file = std::move(file), reason = std::move(reason),
         facts = std::move(facts)] { run->PictureSkipped(shown, file, reason, facts); });
}

void PostPictureFailed(const std::shared_ptr<TCollectionRun>& run, std::string shown,
                       std::string path, std::string reason)
{
    run->Engine().Ui.Post(
        [run, shown = std::move(shown), path = std::move(path), reason = std::move(reason)] {
            run->PictureFailed(shown, path, reason);
        });
}
