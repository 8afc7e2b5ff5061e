#pragma once

#include <QString>

// The text of an HTML document for reading as plain text: tags go, scripts, styles, the head
// and comments go with their content, block ends (paragraphs, divisions, line breaks, table
// rows, list items, headings) become line breaks, runs of white space become one blank, and
// character references are resolved (numeric ones and the common named ones; an unknown one
// stays as written; "&shy;" and "&zwnj;", hints for a renderer, go). Nothing is rendered and
// nothing is fetched. Linear in the length of the document.
QString TextOfHtml(const QString& html);
