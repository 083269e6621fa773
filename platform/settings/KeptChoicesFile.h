#pragma once

#include "common/OwnPlainFile.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace zolt::settings {

// A value write or delete the settings could not take yet.
struct KeptWrite {
    long hive = 0;
    QString path;
    QString name;
    bool remove = false;
    int type = 0;
    std::optional<QByteArray> data;
    // Held by the file of kept choices: found there, or put there by this
    // program; the file says what becomes of it.
    bool fromFile = false;
    // A choice of the owner's, not the program's own (see ProgramWrites).
    bool owners = true;
    // To go into the file of kept choices; held by it (fromFile) once there.
    bool toFile = false;
};

// Writes made while one stands are the program's own (its running mark, its
// window's place), not choices of the owner's: kept on a full disk as any
// write, but neither said to the owner nor kept past a quit.
class ProgramWrites {
public:
    ProgramWrites() { ++depth(); }
    ~ProgramWrites() { --depth(); }
    ProgramWrites(const ProgramWrites&) = delete;
    ProgramWrites& operator=(const ProgramWrites&) = delete;
    static bool active() { return depth() > 0; }

private:
    static int& depth() {
        thread_local int d = 0;
        return d;
    }
};

// Writes made while one stands are choices the owner made through this
// program (the web pages' options in the service), which a program that
// takes the owner's choices otherwise keeps no record of: they go into the
// file of kept choices as the desktop's do, so that the latest choice of a
// value wins whichever program took it.
class OwnersChoice {
public:
    OwnersChoice() { ++depth(); }
    ~OwnersChoice() { --depth(); }
    OwnersChoice(const OwnersChoice&) = delete;
    OwnersChoice& operator=(const OwnersChoice&) = delete;
    static bool active() { return depth() > 0; }

private:
    static int& depth() {
        thread_local int d = 0;
        return d;
    }
};

// The owner's choices that a full disk did not take, in a file made while
// the disk had room and written in place, synced, so that keeping them asks
// the disk for nothing and a later start of either program finds them.
class KeptChoicesFile {
public:
    static constexpr qint64 kSize = 16 * 1024;

    explicit KeptChoicesFile(QString path) : path_(std::move(path)) {}
    const QString& path() const { return path_; }

    // Makes the file at its whole size when it is missing; false when the
    // disk has not the room (nothing is left half made). Only a plain file
    // of the user's own is taken for it: anything else in its place (a
    // link to a file elsewhere, a folder) is set aside first, and never
    // followed, read or written.
    bool prepare() const;
    // What the last prepare() found in the file's place and set aside.
    const std::optional<SetAside>& setAside() const { return setAside_; }
    // The file's bytes as they stand; empty when it cannot be read.
    QByteArray current() const;
    // Its first bytes, which change with whatever it holds; read at every
    // look at the settings, so kept cheap.
    QByteArray head() const;
    static constexpr qsizetype kHeadSize = 12;

    // Held while a program reads the file to change it, or writes what it
    // holds into the settings: the programs take turns, so neither writes
    // over a choice the other took meanwhile. It locks the file's folder,
    // which stays while the file is made anew; asks the disk for nothing.
    class Lock {
    public:
        explicit Lock(const KeptChoicesFile& file);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        int fd_ = -1;
    };
    // The choices held in bytes read from the file; none when it holds none
    // or was cut off while being written.
    static std::vector<KeptWrite> parse(const QByteArray& bytes);
    // Writes the choices in place, the latest of a value only, the newest
    // that fit; the bytes the file holds now in *written. False when the
    // file is missing or cannot be written.
    bool write(const std::vector<KeptWrite>& choices, QByteArray* written) const;

private:
    QString path_;
    mutable std::optional<SetAside> setAside_;
};

} // namespace zolt::settings
