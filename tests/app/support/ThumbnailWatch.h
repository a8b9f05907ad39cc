#pragma once

#include <QMetaObject>

#include <vector>

class TPictureModel;

// Watches a picture model as its grid hears of it: a saved picture's tile is shown once its
// decode has come back and the grid has been told of the change. Made before the pictures
// it waits for are added; what the model had decoded by then counts as shown.
class TThumbnailWatch {
public:
    explicit TThumbnailWatch(const TPictureModel& model);
    ~TThumbnailWatch();
    TThumbnailWatch(const TThumbnailWatch&) = delete;
    TThumbnailWatch& operator=(const TThumbnailWatch&) = delete;

    // The model holds rows pictures and every saved one among them is shown.
    bool AllShown(int rows) const;
    // Serves the event loop until AllShown(rows); false when the limit passed first.
    bool ServeUntilShown(int rows, int limitMs = 20000) const;

private:
    void Told(int first, int last);

    const TPictureModel& model_;
    std::vector<bool> told_;  // by row: the grid has heard of its decoded thumbnail
    QMetaObject::Connection changed_;
    QMetaObject::Connection reset_;
};
