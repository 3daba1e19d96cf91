#pragma once
// "models/curves.dat": the text form of the curve registry. Comment lines begin with '#';
// each entry is
//   group name, curve name (one word or a string in double quotes each, at most 20
//   characters), "wrap" or "limit" (any case), min, max, count, count pairs x y, and ';'.
// The writer puts the header "%.*s %.*s %s %g %g %d" on one line, one "%12g %12g" line per
// point and ";" followed by a blank line; a name that would not read back as one word (white
// space in it, empty, or beginning with '#') is written in double quotes. The file cannot
// hold a name that begins with '"', holds a line end, or holds '"' and white space (no file
// gives such a name; only code could).

#include <cstddef>
#include <string>

class CommentReader;

// Reads entries into the registry until the input ends or an entry cannot be read (a token
// missing or malformed, a name over 20 characters, an unknown kind, a count the input cannot
// hold, a missing ';'); that ends the reading (a curve whose points were all read stays even
// without its ';'). A complete entry whose data CheckCurve refuses
// is skipped and reading goes on. Every problem is reported as a warning naming the file and
// line. byteLimit is the input's size (each point takes at least 4 characters). Returns the
// number of curves created.
int ReadCurves(CommentReader& reader, std::size_t byteLimit, const char* fileName);
// The same from text in memory.
int ReadCurvesText(const char* text, std::size_t size, const char* fileName);

// Creates the built-in curves that the registry lacks: the built-in models' curve sets, then
// the common curves of group "COMM"; returns how many were added.
int AddBuiltInCurves();

// Fills the registry at start-up: from "models/curves.dat" under the data root when it opens
// (then any built-in curve it lacks is added), else from the built-in curves (the models'
// curve sets, then the common curves), which are then written to that path.
void LoadCurves();

// Writes the whole registry in the file format; returns the close result (0 on success), or
// 0 also when the file cannot be opened, as callers have always had it; check the file.
int WriteCurves(const std::string& path);
// The registry in the file format.
std::string CurvesText();
