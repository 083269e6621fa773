#pragma once

// The texts of a calls grid row made from a record's bytes: Latin-1 as they
// are stored wherever the code page agrees (a listing fills a hundred
// thousand rows), decoded only where it does not.

#include "common/RecordFile.h"

#include <QAnyStringView>
#include <QLatin1StringView>
#include <QString>
#include <QVarLengthArray>

#include <algorithm>

namespace zolt::desktop::mdlCallsList {

// A field's text (blanks around it removed, as FixedText::text() gives
// it), kept as the stored bytes when none of them is 0x80 to 0x9F, where
// the code page and Latin-1 differ.
class FieldText {
public:
    template <int Width> explicit FieldText(const FixedText<Width>& field) {
        set(field.data(), field.data() + Width);
    }

    bool isLatin1() const { return latin1_; }
    QLatin1StringView latin1() const { return bytes_; }
    bool isEmpty() const { return latin1_ ? bytes_.isEmpty() : text_.isEmpty(); }
    QAnyStringView view() const { return latin1_ ? QAnyStringView(bytes_) : QAnyStringView(text_); }
    QString toString() const { return latin1_ ? QString(bytes_) : text_; }

private:
    // The field's bytes; blanks around them are left out.
    void set(const char* begin, const char* end);

    bool latin1_ = true;
    QLatin1StringView bytes_;
    QString text_;
};

// A text that many rows get (a folder key), made Latin-1 bytes once when
// it can be.
class RepeatedText {
public:
    explicit RepeatedText(const QString& text);
    QAnyStringView view() const {
        return latin1_ ? QAnyStringView(QLatin1StringView(bytes_)) : QAnyStringView(text_);
    }

private:
    bool latin1_ = false;
    QByteArray bytes_;
    QString text_;
};

// Texts joined for one cell, kept as Latin-1 bytes while every part is.
class CellText {
public:
    CellText& operator<<(const FieldText& part);
    CellText& operator<<(QLatin1StringView part);
    CellText& operator<<(const QString& part);
    CellText& operator<<(const CellText& part);
    QAnyStringView view() const {
        return wide_ ? QAnyStringView(text_)
                     : QAnyStringView(QLatin1StringView(bytes_.data(), bytes_.size()));
    }
    QString toString() const { return view().toString(); }

private:
    void widen();

    QVarLengthArray<char, 160> bytes_;
    QString text_;
    bool wide_ = false;
};

// The message wave file's name of a call (MessageFileNameOfFields).
CellText messageFileName(const FieldText& name, const FieldText& number, const FieldText& date,
                         const FieldText& time);
// Column 13's sort key: "MM/dd/yyyy HH:mm:ss" of the date and the time; a
// date or a time that does not read stays as it is.
CellText sortDateKey(const FieldText& date, const FieldText& time);

} // namespace zolt::desktop::mdlCallsList
