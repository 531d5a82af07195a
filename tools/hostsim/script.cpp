/*
 * Runs a host script line by line. runScript strips comments, takes the first word as the command
 * and passes the remaining arguments to a ScriptRunner, which acts on the Host and returns an
 * empty string or a failure text. The first failure ends the script. Commands that call the
 * plug-in leave their status in the runner, where a later expect-status line checks it, so the
 * order of lines matters.
 */
#include "tools/hostsim/script.h"

#include <iostream>
#include <sstream>

#include "tools/hostsim/document_tiff.h"

namespace hostsim {
namespace {

// Splits at commas, so "3,5,3" gives the set {3, 5}, and empty text gives an empty set. std::stoi
// throws on a part that does not start with a number; runScript catches that and reports the line.
std::set<int32_t> parseVersions(const std::string& text) {
    std::set<int32_t> versions;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) versions.insert(std::stoi(part));
    return versions;
}

void printSummary(const Host& host, std::ostream& out) {
    // The cast only serves to call document(); nothing is changed through it here.
    Host& h = const_cast<Host&>(host);
    const Document& d = h.document();
    out << "document " << d.width << "x" << d.height << " " << d.depth << "-bit, target " << d.target << "\n";
    for (const Layer& layer : d.layers)
        out << "  layer \"" << layer.name << "\"" << (layer.background ? " background" : "")
            << (layer.transparencyLocked ? " locked" : "") << (layer.hasMask() ? " mask" : "") << "\n";
    for (const HistoryState& state : host.history()) out << "  history \"" << state.name << "\"\n";
    for (const CapturedMessage& m : host.messages) out << "  message [" << m.title << "] " << m.text << "\n";
}

// Holds what lasts from one command to the next: the host, the output stream and the last status.
// It keeps references, so both objects must outlive it.
class ScriptRunner {
public:
    ScriptRunner(Host& host, std::ostream& out) : host_(host), out_(out) {}

    // Empty when the command succeeded, else what went wrong.
    std::string run(const std::string& command, std::istringstream& args) {
        std::string error;
        if (command == "new") {
            int w = 0, h = 0, depth = 8;
            // A missing depth leaves the default of 8, as reading from an exhausted stream does
            // not touch the variable. A missing width or height stays 0 and is refused below.
            args >> w >> h >> depth;
            if (w <= 0 || h <= 0) return "new needs a width and a height";
            Document d = newDocument(w, h, depth);
            // A mid grey for each depth: 128 in an 8-bit document, 16384 in a 16-bit one.
            const uint16_t grey = depth == 16 ? 16384 : 128;
            d.layers.push_back(solidLayer(d, "Layer 1", grey, grey, grey));
            d.target = 0;
            host_.setDocument(std::move(d));
        } else if (command == "open") {
            Document d;
            if (!loadDocumentTiff(word(args), d, &error)) return error;
            host_.setDocument(std::move(d));
        } else if (command == "save") {
            if (!saveDocumentTiff(host_.document(), word(args), &error)) return error;
        } else if (command == "background" || command == "lock-transparency" || command == "add-mask") {
            Layer* layer = host_.document().targetLayer();
            if (!layer) return "no target layer";
            // Without a number the flag stays 1, so a bare "background" or "lock-transparency"
            // switches the property on.
            int flag = 1;
            args >> flag;
            if (command == "background") layer->background = flag != 0;
            if (command == "lock-transparency") layer->transparencyLocked = flag != 0;
            // The mask gets one sample per pixel, taken from the size of the red plane, each at
            // full value.
            if (command == "add-mask") layer->mask.assign(layer->red.size(), host_.document().fullValue());
        } else if (command == "select") {
            // Takes the rest of the line, since a layer name may contain spaces.
            const int index = host_.document().findLayer(rest(args));
            if (index < 0) return "no such layer";
            host_.document().target = index;
        } else if (command == "load-filter") {
            const std::string path = word(args);
            // Arguments are read in separate statements to fix their order: path, event, then a
            // name that may contain spaces. Omitted ones arrive as empty strings.
            std::string event = word(args);
            std::string name = rest(args);
            if (!host_.loadFilter(path, event, name, &error)) return error;
        } else if (command == "load-automation") {
            if (!host_.loadAutomation(word(args), &error)) return error;
            // Loading can succeed while the plug-in's startup reports an error, so that status is
            // kept for expect-status and does not fail the command.
            lastStatus_ = host_.automationStartupStatus();
        } else if (command == "offer") {
            const std::string name = word(args);
            host_.offerSuite(name, parseVersions(word(args)));
        } else if (command == "withdraw") {
            host_.withdrawSuite(rest(args));
        } else if (command == "wait-answer") {
            const std::string how = word(args);
            int after = 0;
            args >> after;
            // Words other than "enter" and "esc" count as the poll being done.
            const kvhost::ModalWaitEnd end = how == "enter" ? kvhost::kWaitEnter
                                             : how == "esc" ? kvhost::kWaitEscape
                                                            : kvhost::kWaitPollDone;
            // Answers are queued, so several wait-answer lines can prepare several waits in
            // advance.
            host_.waitAnswers.push_back({end, after});
        } else if (command == "message-answer") {
            args >> host_.messageAnswer;
        } else if (command == "fast-waits") {
            host_.realTimeWaits = false;
        } else if (command == "run-filter") {
            // A nonzero status does not stop the script here; a script that cares follows with
            // expect-status.
            lastStatus_ = host_.runFilterFromMenu();
        } else if (command == "about") {
            lastStatus_ = host_.showFilterAbout();
        } else if (command == "play-event") {
            lastStatus_ = host_.play(host_.typeID(word(args)), nullptr, kvhost::plugInDialogSilent);
        } else if (command.rfind("expect-", 0) == 0) {
            // Reached for each command starting with "expect-", so an unknown one is reported by
            // expect and not by the branch below.
            return expect(command, args);
        } else if (command == "print") {
            printSummary(host_, out_);
        } else {
            return "unknown command " + command;
        }
        return {};
    }

private:
    static std::string word(std::istringstream& args) {
        std::string w;
        args >> w;
        return w;
    }
    // Skips leading blanks and keeps the others, including those at the end of the line.
    static std::string rest(std::istringstream& args) {
        std::string r;
        std::getline(args >> std::ws, r);
        return r;
    }

    // Compares one number with the host's state. A missing number counts as 0. With two layers,
    // "expect-layers 3" returns "expect-layers 3: found 2".
    std::string expect(const std::string& what, std::istringstream& args) {
        long wanted = 0;
        args >> wanted;
        long actual = 0;
        if (what == "expect-status") actual = lastStatus_;
        else if (what == "expect-layers") actual = long(host_.document().layers.size());
        else if (what == "expect-history") actual = long(host_.history().size());
        else if (what == "expect-messages") actual = long(host_.messages.size());
        else return "unknown expectation " + what;
        if (actual == wanted) return {};
        return what + " " + std::to_string(wanted) + ": found " + std::to_string(actual);
    }

    Host& host_;
    std::ostream& out_;
    // Stays 0 until a command sets it, and other commands leave it alone, so expect-status may
    // come several lines later.
    long lastStatus_ = 0;
};

}  // namespace

bool runScript(Host& host, std::istream& script, std::ostream& out, std::ostream& err) {
    ScriptRunner runner(host, out);
    std::string line;
    int number = 0;
    while (std::getline(script, line)) {
        ++number;
        const size_t hash = line.find('#');
        // Cuts at the first '#' wherever it stands, so names and paths in a script cannot contain
        // one.
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream args(line);
        std::string command;
        // Blank and comment-only lines are skipped but still counted, which keeps the reported
        // number equal to the line in the script.
        if (!(args >> command)) continue;
        std::string failure;
        // Turns exceptions, such as those from std::stoi, into an ordinary failure with line
        // number and command.
        try {
            failure = runner.run(command, args);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        if (!failure.empty()) {
            err << "hostsim: line " << number << " (" << command << "): " << failure << "\n";
            return false;
        }
    }
    return true;
}

}  // namespace hostsim
