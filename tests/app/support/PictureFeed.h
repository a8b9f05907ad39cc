/*
 * Writes real picture files into a test folder and builds the TPictureReport values the engine
 * would give for them. Tests can then feed a window saved, failed and skipped pictures without
 * downloading anything. Write encodes a filled image in the format named by the file's suffix and
 * also returns its bytes. WriteWebpHeader writes only a WebP header, and WriteText writes any
 * bytes given. Saved is the base report, and Failed and Skipped each build on the one before,
 * changing a few fields.
 */
#pragma once

#include "engine/download/PictureFacts.h"
#include "engine/run/RunWindow.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <string>

// Real picture files written into a test's folder, and the reports the engine gives of them.
struct TPictureFeed {
    QString folder;

    QString PathOf(const QString& name) const { return folder + QLatin1Char('/') + name; }

    // A picture of this size in the format the name's ending tells; its bytes.
    QByteArray Write(const QString& name, const QSize& size,
                     const QColor& colour = QColor(30, 140, 200)) const
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // The suffix picks the encoder, so "a.png" is saved as PNG. An unknown suffix makes save
        // fail, leaving bytes empty and the file empty.
        image.save(&buffer, QFileInfo(name).suffix().toLatin1().constData());
        QFile file(PathOf(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return bytes;
    }

    // The header of an extended WebP of this size, which Qt needs a plugin to decode.
    void WriteWebpHeader(const QString& name, const QSize& size) const
    {
        // Appends the lowest count bytes of value, least significant first.
        const auto little = [](QByteArray& bytes, quint32 value, int count) {
            for (int i = 0; i < count; ++i)
                bytes += char((value >> (8 * i)) & 0xFF);
        };
        QByteArray bytes("RIFF");
        little(bytes, 22, 4);
        bytes += "WEBPVP8X";
        little(bytes, 10, 4);
        little(bytes, 0, 4);
        // Width and height are stored minus one in three bytes each, so a 4000 by 3000 picture
        // writes 3999 and 2999.
        little(bytes, quint32(size.width() - 1), 3);
        little(bytes, quint32(size.height() - 1), 3);
        QFile file(PathOf(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    void WriteText(const QString& name, const QByteArray& text) const
    {
        QFile file(PathOf(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }

    static std::string Address(const QString& name)
    {
        // Every address shares one host, with the picture's name as the last part of the path.
        return "http://pictures.example.test/img/" + name.toStdString();
    }

    TPictureReport Saved(const QString& name) const
    {
        TPictureReport report;
        report.Address = Address(name);
        report.Path = QFile::encodeName(PathOf(name)).toStdString();
        report.Saved = true;
        report.Page = "http://pictures.example.test/page.html";
        return report;
    }

    // Saved, with the facts the engine reads from the file's bytes.
    TPictureReport SavedAsRead(const QString& name) const
    {
        TPictureReport report = Saved(name);
        // Facts are read from the file on disk, so the file must be written before this call.
        report.Facts = ReadPictureFacts(report.Path);
        return report;
    }

    TPictureReport Failed(const QString& name, const std::string& reason) const
    {
        TPictureReport report = Saved(name);
        report.Saved = false;
        report.Reason = reason;
        return report;
    }

    TPictureReport Skipped(const QString& name, const std::string& reason,
                           const QString& heldBy) const
    {
        TPictureReport report = Failed(name, reason);
        report.Skipped = true;
        // A skipped report points Path at the file named heldBy, which already holds the picture,
        // rather than at its own name.
        report.Path = QFile::encodeName(PathOf(heldBy)).toStdString();
        return report;
    }
};
