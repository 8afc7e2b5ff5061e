/*
 * Keeps a first-in, first-out queue of listing commands sent ahead. They are drawn by index from
 * the plan and handed back oldest first as their replies arrive.
 */
#include "session/listingwindow.h"

#include <utility>

void ListingWindow::Plan(int count, std::function<Command(int)> commandAt) {
    commandAt_ = std::move(commandAt);
    count_ = count;
    next_ = 0;
}

QString ListingWindow::Batch() {
    // With Size 8192, nothing goes out while 4096 or more are on their way.
    if (inFlight_.size() + 1 > size_t(Size / 2))
        return {};
    QString commands;
    // The window fills only to Size - 1: from empty, one call sends at most 8191 commands.
    while (inFlight_.size() + 1 < size_t(Size) && next_ < count_) {
        inFlight_.push_back(commandAt_(next_++));
        commands += inFlight_.back().text;
    }
    return commands;
}

std::optional<ListingWindow::Command> ListingWindow::NextInTurn() {
    if (inFlight_.empty())
        return std::nullopt;
    Command next = std::move(inFlight_.front());
    inFlight_.pop_front();
    return next;
}

void ListingWindow::Clear() {
    inFlight_.clear();
    commandAt_ = nullptr;
    count_ = 0;
    next_ = 0;
}
