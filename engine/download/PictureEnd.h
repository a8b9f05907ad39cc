#pragma once

#include "engine/download/PictureFacts.h"

#include <memory>
#include <string>

class TCollectionRun;

// A saved picture as its run is told of it.
struct TSavedPicture {
    std::string shown;      // the page's own address, the one every report of it carries
    std::string url;        // the address the file came from
    std::string path;       // where the file stands
    std::string takenName;  // the free name it took when its own was taken; empty otherwise
    std::string listError;  // what writing the list again said; empty when nothing failed
    TPictureFacts facts;
};

// Each hands the picture's end to its run on the front end's thread, with copies: the task
// that sends it is gone by the time they run.
void PostPictureSaved(const std::shared_ptr<TCollectionRun>& run, TSavedPicture saved);
void PostPictureSkipped(const std::shared_ptr<TCollectionRun>& run, std::string shown,
                        std::string file, std::string reason, TPictureFacts facts);
void PostPictureFailed(const std::shared_ptr<TCollectionRun>& run, std::string shown,
                       std::string path, std::string reason);
