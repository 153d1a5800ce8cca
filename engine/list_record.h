// What made a listing, as the JSON listing's first record names it: the
// columns, options and filters of the run, each by the name of its kesranc
// switch, so that a stored listing can be listed again the same way. The
// classic options are rows here; the options of the table (LIST_ExtraOptions)
// take part as they are, by their switches.
#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include "engine/list_options.h"

// The record's format version: a listing without the record is version 0.
#define LREC_VERSION 1

// The part of the record an item belongs to.
enum { LREC_COLUMN, LREC_OPTION, LREC_FILTER };

// How a value is written: true/false, a number, a word of the option's
// words, a text (or null when off), a list of archive type names.
enum { LREC_BOOL, LREC_NUMBER, LREC_WORD, LREC_TEXT, LREC_ARCHIVES };

typedef struct LRECVALUE {
    int                      iKind;     // LREC_BOOL ... LREC_ARCHIVES
    int                      iNumber;   // LREC_BOOL (0 or 1), LREC_NUMBER
    int                      bNull;     // LREC_TEXT: off
    std::string              sWord;     // LREC_WORD
    std::wstring             sText;     // LREC_TEXT
    std::vector<std::string> aWords;    // LREC_ARCHIVES
} LRECVALUE;

typedef struct LRECITEM {
    int         iGroup;     // LREC_COLUMN (written when on), LREC_OPTION, LREC_FILTER
    std::string sName;
    LRECVALUE   Value;
} LRECITEM;

// Every item of a run's options, in the record's order.
std::vector<LRECITEM> LREC_Items(const LISTOPTIONS *pOptions, const LISTEXTRA *pExtra);

// Every column off: a record lists those that are on.
void LREC_ClearColumns(LISTOPTIONS *pOptions);

// Sets the item of that group and name from the value; 0 when no item has
// that name, or the value does not fit it.
int LREC_Apply(int iGroup, const std::string &sName, const LRECVALUE &value, LISTOPTIONS *pOptions,
               LISTEXTRA *pExtra);
