// The host's options in one table: getopt's table, the help text, the manual page and whether an
// option shapes a run are all read from it.
#include "Options.h"
#include "FileManagers.h"
#include "InstallLayout.h"
#include "Report.h"
#include "ShippedAddOns.h"
#include "Stop.h"

#include <Decimal.h>
#include <DisplayKinds.h>
#include <InterfaceDefs.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>

namespace host
{

extern const char kSynopsis[] =
    "usage: tracker-host [OPTION...] ADDON FOLDER [ENTRY...]\n"
    "       tracker-host [OPTION...] --files ADDON [PATH...]\n"
    "       tracker-host [OPTION...] --files-from FILE [--null] ADDON [PATH...]\n"
    "       tracker-host --list | --integrate | --unintegrate | --uninstall\n"
    "       tracker-host --help | --version\n";

namespace
{

std::string aboutAddOns();

// The widest a line of the help's paragraphs is.
const size_t kParagraphWidth = 91;

const std::string kAboutAddOns = aboutAddOns();

// What the program does, in paragraphs; the first sentence says it for a user.
const char *const kAbout[] = {
    kAboutAddOns.c_str(),

    "FOLDER is the launch folder and each ENTRY is relative to it unless absolute. With --files,\n"
    "each PATH (relative to the working folder unless absolute) is selected in the folder that\n"
    "holds it: the add-on runs once per folder, in the order the folders first appear, as a file\n"
    "manager starts it from each folder window. An entry or path that is missing or cannot be\n"
    "read, or is no file or folder, is named on the standard error and left out, and those left\n"
    "out are told together in an alert before the run. Options may stand anywhere before \"--\";\n"
    "after it every argument is an add-on, a folder or a path, even one that begins with \"-\".\n"
    "An option's value follows it as the next argument or after \"=\" (--display=none).",
};

// What a stop does; the signals that stop a run come first, from their table.
std::string stoppingText()
{
	std::string text;
	const size_t count = sizeof kStopSignals / sizeof kStopSignals[0];
	for (size_t i = 0; i < count; i++)
		text += std::string(i == 0 ? "" : i + 1 < count ? ", " : " or ") + kStopSignals[i].said;
	return text +
	       " ends a run: the\n"
	       "archiver at work ends, no later entry starts, the window closes and the host exits\n"
	       "with 128 + the signal's number (130 for Ctrl-C). A Packlet archive left half written\n"
	       "is removed; Crushlet keeps what it had written, as on any failure. Closing the status\n"
	       "window from the desktop (its close button, Alt+F4) stops the run as Ctrl-C does. A\n"
	       "signal ignored when the host starts stays ignored: under nohup, SIGHUP stops no run.";
}

struct ExitStatus {
	const char *status;
	const char *meaning;
};

const ExitStatus kExitStatuses[] = {
    {"0", "all went well: every run ended without an alert"},
    {"1", "the add-on cannot be loaded or run, the journal cannot be opened, or the menus\n"
          "cannot all be written or taken out"},
    {"2", "a usage error: the command is mistyped"},
    {"3", "a run showed an alert (an entry failed, or the add-on refused the launch), or an\n"
          "entry or path could not be handed over"},
    {"128 + N", "signal N ended the run"},
};

bool parseScreen(const char *text, int32 *width, int32 *height)
{
	const char *x = std::strchr(text, 'x');
	if (x == nullptr)
		return false;
	const std::string w(text, x);
	long wide = 0;
	long high = 0;
	if (!be_standin::read_decimal(w.c_str(), 1, 1 << 16, wide) ||
	    !be_standin::read_decimal(x + 1, 1, 1 << 16, high))
		return false;
	*width = static_cast<int32>(wide);
	*height = static_cast<int32>(high);
	return true;
}

// The widest a line of an option's help is, beside its label.
const size_t kHelpWidth = 68;

// text's words in lines of at most width, as the help's lines are.
std::string wrapped(const std::string &text, size_t width)
{
	std::string out;
	size_t lineStart = 0;
	size_t begin = 0;
	while (begin < text.size()) {
		size_t end = text.find(' ', begin);
		if (end == std::string::npos)
			end = text.size();
		const std::string word = text.substr(begin, end - begin);
		if (out.size() > lineStart && out.size() - lineStart + 1 + word.size() > width) {
			out += "\n";
			lineStart = out.size();
		} else if (out.size() > lineStart) {
			out += " ";
		}
		out += word;
		begin = end + 1;
	}
	return out;
}

// names as prose: "a, b or c" with last " or ".
std::string inProse(const std::vector<std::string> &names, const char *last)
{
	std::string text;
	for (size_t i = 0; i < names.size(); i++)
		text += std::string(i == 0 ? "" : i + 1 < names.size() ? ", " : last) + names[i];
	return text;
}

// The stand-in's kinds of display as the help and the errors name them: "x11, terminal or none".
std::string displayKindNames()
{
	return be_standin::display_kind_list(" or ");
}

// --display's help: the kinds, then which is shown when none is asked for, in the table's order.
std::string displayHelp()
{
	std::string defaults = "(default: BE_DISPLAY";
	for (size_t i = 0; i < be_standin::kDisplayKindCount; i++)
		defaults += std::string(", else ") + be_standin::kDisplayKinds[i].byDefault;
	const size_t width = kHelpWidth;
	return wrapped("where windows and alerts are shown: " + displayKindNames(), width) + "\n" +
	       wrapped(defaults + ")", width);
}

// The first paragraph of the help: what each shipped add-on makes, and where ADDON is found.
std::string aboutAddOns()
{
	std::string makes;
	for (const ShippedAddOn &addOn : kShippedAddOns)
		makes += std::string(makes.empty() ? "" : ", ") + addOn.name +
		         (makes.empty() ? " makes " : " ") + addOn.makes;
	return wrapped("Makes an archive of each file or folder you select, beside it and under a name "
	               "that replaces nothing, by running a Tracker add-on on the selection as a file "
	               "manager would: " +
	                   makes +
	                   ". ADDON is a path (with a slash), or the name of an installed add-on: the "
	                   "user's Tracker add-ons folder ($HOME/config/add-ons/Tracker) first, then "
	                   "the add-ons installed with the host.",
	               kParagraphWidth);
}

// --integrate's help: the shipped add-ons and the file managers, in their tables' orders.
std::string integrateHelp()
{
	std::vector<std::string> addOns, managers;
	for (const ShippedAddOn &addOn : kShippedAddOns)
		addOns.push_back(addOn.name);
	for (const FileManager &manager : fileManagers())
		managers.push_back(manager.name);
	return wrapped("adds " + inProse(addOns, " and ") + " to the menus of " +
	                   inProse(managers, " and ") +
	                   " for the user (XDG_DATA_HOME, XDG_CONFIG_HOME)",
	               kHelpWidth);
}

const std::string kDisplayHelp = displayHelp();
const std::string kIntegrateHelp = integrateHelp();
const std::string kDisplayNeed = "--display needs " + displayKindNames();

// Where an option's help stands, and what it does to the command.
enum Section { kGeneral, kSettings };
enum Kind {
	kRun,  // shapes a run, and so goes with no other mode
	kMode, // a mode of its own, which goes alone
	kTells // prints something and ends
};

struct Option {
	char letter;           // the short form, or 0
	const char *name;      // the long form, without "--"
	int argument;          // getopt's no_argument or required_argument
	const char *valueName; // what the help shows after the name, or nullptr
	Section section;
	Kind kind;
	const char *help; // its lines, wrapped as the help shows them
	const char *need; // what a wrong or missing value needs, for a value's option
	// Takes the option into command; false when its value is wrong.
	bool (*take)(Command &command, const char *value);
};

bool noAction(Command &, const char *)
{
	return true;
}

void printHelp();
void printVersion();

const Option kOptions[] = {
    {0, "files", no_argument, nullptr, kGeneral, kRun,
     "the arguments after ADDON are paths, each selected in its folder", nullptr,
     [](Command &c, const char *) { return c.files = true; }},
    {0, "files-from", required_argument, "FILE", kGeneral, kRun,
     "as --files, with the paths read from FILE (- for the standard input),\n"
     "one a line, after those given as arguments: for more paths than a\n"
     "command line can hold",
     "--files-from needs a file, or - for the standard input",
     [](Command &c, const char *value) {
	     if (value[0] == '\0')
		     return false;
	     c.filesFrom = value;
	     return c.files = true;
     }},
    {'0', "null", no_argument, nullptr, kGeneral, kRun,
     "the paths of --files-from end with a NUL byte, not a line break, as\n"
     "find -print0 writes them: any name can be read",
     nullptr, [](Command &c, const char *) { return c.nulEnded = true; }},
    {0, "shift", no_argument, nullptr, kGeneral, kRun,
     "as if Shift were held: the date comes first (2026-12-22.notes.zip)", nullptr,
     [](Command &c, const char *) {
	     c.keys |= B_SHIFT_KEY;
	     return true;
     }},
    {0, "control", no_argument, nullptr, kGeneral, kRun,
     "as if Control were held: the date comes last (notes_22122026.zip);\n"
     "with --shift as well, the date comes last alone",
     nullptr,
     [](Command &c, const char *) {
	     c.keys |= B_CONTROL_KEY;
	     return true;
     }},
    {0, "display", required_argument, "KIND", kGeneral, kRun, kDisplayHelp.c_str(),
     kDisplayNeed.c_str(),
     [](Command &c, const char *value) {
	     if (be_standin::display_kind_named(value) == nullptr)
		     return false;
	     c.display = value;
	     return true;
     }},
    {0, "list", no_argument, nullptr, kGeneral, kMode,
     "lists the installed add-ons and where each lies", nullptr, noAction},
    {0, "integrate", no_argument, nullptr, kGeneral, kMode, kIntegrateHelp.c_str(), nullptr,
     noAction},
    {0, "unintegrate", no_argument, nullptr, kGeneral, kMode,
     "takes out what --integrate added, and nothing else", nullptr, noAction},
    {0, "uninstall", no_argument, nullptr, kGeneral, kMode,
     "removes the install this host belongs to (not a package's, not a\n"
     "build folder's)",
     nullptr, noAction},
    {'h', "help", no_argument, nullptr, kGeneral, kTells, "prints this text", nullptr,
     [](Command &, const char *) {
	     printHelp();
	     return true;
     }},
    {0, "version", no_argument, nullptr, kGeneral, kTells, "prints the host's version", nullptr,
     [](Command &, const char *) {
	     printVersion();
	     return true;
     }},
    {0, "answer", required_argument, "N", kSettings, kRun,
     "answers the next alert with its button N (0 is the first), as if a\n"
     "person had pressed it, so that a script needs nobody at the screen\n"
     "(repeatable: each answers the next alert, in order)",
     "--answer needs a button index 0, 1 or 2",
     [](Command &c, const char *value) {
	     long index = 0;
	     if (!be_standin::read_decimal(value, 0, 2, index))
		     return false;
	     c.answers.push_back(static_cast<int32>(index));
	     return true;
     }},
    {0, "journal", required_argument, "FILE", kSettings, kRun,
     "appends to FILE what each window and alert shows, one JSON object a\n"
     "line, for a script or a test to check what a person would have seen",
     "--journal needs a file",
     [](Command &c, const char *value) {
	     if (value[0] == '\0')
		     return false;
	     c.journal = value;
	     return true;
     }},
    {0, "screen", required_argument, "WxH", kSettings, kRun,
     "runs as if the main screen were W by H pixels, to see where the\n"
     "windows go on another screen (default: the X display's size, else\n"
     "1024x768)",
     "--screen needs a size WxH, for example 1024x768",
     [](Command &c, const char *value) {
	     return c.screenGiven = parseScreen(value, &c.screenWidth, &c.screenHeight);
     }},
    {0, "power-off", no_argument, nullptr, kSettings, kRun,
     "runs as if the computer were switched off: the add-on then refuses\n"
     "to run and says so in its alert, which this lets a test see",
     nullptr, [](Command &c, const char *) { return c.powerOff = true; }},
    {0, "system-menus", no_argument, "DATAFOLDER HOST", kSettings, kMode,
     "writes the menus that file managers read from a system data folder\n"
     "into DATAFOLDER, starting HOST (the install does this)",
     nullptr, noAction},
};

const size_t kOptionCount = sizeof kOptions / sizeof kOptions[0];
// getopt reports a long option by its row, past every short option's letter.
const int kFirstRow = 256;

const char *const kSectionTitles[] = {"Options:", "Settings for tests and scripts:"};

// "-h, --help", "--display KIND": how the help and the manual name an option.
std::string label(const Option &option)
{
	std::string text;
	if (option.letter != 0)
		text = std::string("-") + option.letter + ", ";
	text += std::string("--") + option.name;
	if (option.valueName != nullptr)
		text += std::string(" ") + option.valueName;
	return text;
}

// Each line after the first indented by indent.
std::string indentedRest(const char *text, const std::string &indent)
{
	std::string out;
	for (const char *p = text; *p != '\0'; p++) {
		out += *p;
		if (*p == '\n')
			out += indent;
	}
	return out;
}

// A table of the help: labels in a column of width, the text beside them (or under them, for
// a label too wide to leave two blanks).
std::string column(const std::string &label, const char *text, size_t width)
{
	const std::string indent(2 + width, ' ');
	std::string out = "  " + label;
	if (label.size() + 2 <= width)
		out += std::string(width - label.size(), ' ');
	else
		out += "\n" + indent;
	return out + indentedRest(text, indent) + "\n";
}

void printHelp()
{
	std::fputs(helpText().c_str(), stdout);
	std::exit(0);
}

void printVersion()
{
	std::printf("%s %s\n", kProgram, TRACKER_HOST_VERSION);
	std::exit(0);
}

// Text for the man macros: a backslash written out, a minus that starts an option or a number
// kept from becoming a hyphen, and no line that begins with a request's dot or quote.
std::string roff(const char *text)
{
	std::string out;
	bool lineStart = true;
	for (const char *p = text; *p != '\0'; p++) {
		const char c = *p;
		if (lineStart && (c == '.' || c == '\''))
			out += "\\&";
		lineStart = c == '\n';
		if (c == '\\')
			out += "\\e";
		else if (c == '-' && !(p > text && std::isalpha(static_cast<unsigned char>(p[-1])) &&
		                       std::isalpha(static_cast<unsigned char>(p[1]))))
			out += "\\-";
		else
			out += c;
	}
	return out;
}

// The manual page's sections beyond the help: what a user types, what the host reads and writes.
struct Described {
	const char *name; // a command, a file or a variable
	const char *what;
};

const Described kExamples[] = {
    {"tracker-host Packlet --files notes.txt photos",
     "Makes notes.txt.zip and photos.zip beside them, as choosing Packlet in a file manager\n"
     "with both selected does."},
    {"tracker-host Crushlet --shift --files -- *.log",
     "Makes a .tgz archive of each log file, the date first in its name; \"--\" keeps a\n"
     "file whose name begins with \"-\" from being read as an option."},
    {"tracker-host Packlet ~/Documents report.pdf",
     "Launches Packlet from the folder ~/Documents with report.pdf selected in it."},
    {"find photos -name '*.jpg' -print0 | tracker-host Packlet --files-from - --null",
     "Archives every JPEG file below photos, each beside itself, however many there are."},
    {"nohup tracker-host Packlet --files big-folder &",
     "Goes on archiving after the terminal closes: the hang-up that nohup ignores stays\n"
     "ignored."},
    {"tracker-host --integrate",
     "Puts Packlet and Crushlet into the menus of the file managers, for you alone;\n"
     "tracker-host --unintegrate takes them out again."},
};

const Described kFiles[] = {
    {"$HOME/config/add-ons/Tracker/",
     "The user's Tracker add-ons folder: an add-on given by its name is looked for here first,\n"
     "and an add-on started by itself offers to move itself here."},
    {"PREFIX/" HOST_ADDONS_FOLDER "/",
     "The add-ons installed with the host (PREFIX is the folder above the host's bin), looked\n"
     "for second."},
    {"PREFIX/" HOST_INSTALL_MANIFEST,
     "What cmake --install laid out and the folders it made, which --uninstall removes; a\n"
     "package has PREFIX/" HOST_PACKAGED_MARKER " instead."},
    {"$XDG_DATA_HOME/kio/servicemenus/packlet-crushlet.desktop",
     "Dolphin's menu, which --integrate writes."},
    {"$XDG_DATA_HOME/nemo/actions/packlet-crushlet-*.nemo_action",
     "Nemo's actions, one a menu entry, which --integrate writes."},
    {"$XDG_DATA_HOME/nautilus/scripts/",
     "Nautilus's scripts, one a menu entry (Packlet, \"Packlet, date first\", ...), which\n"
     "--integrate writes."},
    {"$XDG_CONFIG_HOME/caja/scripts/", "Caja's scripts, the same as Nautilus's."},
    {"$XDG_CONFIG_HOME/Thunar/uca.xml",
     "Thunar's custom actions, into which --integrate merges its own among yours."},
    {"$XDG_DATA_HOME/tracker-host/made-folders",
     "The folders --integrate made for the menus, which --unintegrate removes once empty."},
};

const Described kEnvironment[] = {
    {"HOME",
     "The user add-ons folder lies below it, and so do the XDG folders unless they are set."},
    {"XDG_DATA_HOME, XDG_CONFIG_HOME",
     "Where --integrate writes the menus (default: $HOME/.local/share and $HOME/.config)."},
    {"XDG_DATA_DIRS, XDG_CONFIG_DIRS",
     "The system's folders, where --integrate finds the menus an install laid out for every\n"
     "user (default: /usr/local/share:/usr/share and /etc/xdg)."},
    {"BE_DISPLAY", "Where windows and alerts are shown, x11, terminal or none, when --display\n"
                   "does not say."},
    {"DISPLAY", "The X display that windows and alerts are shown on."},
    {"GDK_SCALE", "How many times larger than usual windows are drawn on X, as GTK reads it."},
    {"DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR, AT_SPI_BUS_ADDRESS",
     "Where a screen reader's accessibility bus is found."},
    {"NO_AT_BRIDGE", "Set to 1, nothing is told to a screen reader."},
    {"PATH", "Where the shell finds zip, tar and gzip; ZIPOPT, ZIP, TAR_OPTIONS and GZIP change\n"
             "nothing."},
};

const char kSeeAlso[] = "zip(1), unzip(1), tar(1), gzip(1), find(1), nohup(1), sh(1)";

// A table of the manual page: each name in bold as a tagged paragraph, its text below.
std::string tagged(const Described *rows, size_t count)
{
	std::string out;
	for (size_t i = 0; i < count; i++)
		out += std::string(".TP\n\\fB") + roff(rows[i].name) + "\\fR\n" + roff(rows[i].what) + "\n";
	return out;
}

} // namespace

std::string helpText()
{
	std::string text = kSynopsis;
	for (const char *paragraph : kAbout)
		text += std::string("\n") + paragraph + "\n";
	for (Section section : {kGeneral, kSettings}) {
		text += std::string("\n") + kSectionTitles[section] + "\n";
		for (const Option &option : kOptions)
			if (option.section == section)
				text += column(label(option), option.help, 20);
	}
	text += "\nStopping: " + stoppingText() + "\n\nExit status:\n";
	for (const ExitStatus &status : kExitStatuses)
		text += column(status.status, status.meaning, 9);
	return text;
}

std::string manualPage()
{
	std::string page = std::string(".TH TRACKER-HOST 1 \"\" \"tracker-host ") +
	                   TRACKER_HOST_VERSION +
	                   "\" \"User Commands\"\n"
	                   ".SH NAME\n"
	                   "tracker-host \\- archive each selected file or folder beside itself\n"
	                   ".SH SYNOPSIS\n"
	                   ".nf\n";
	// The synopsis without its "usage: " and the blanks that line its forms up.
	const std::string synopsis = kSynopsis;
	for (size_t start = 0; start < synopsis.size();) {
		const size_t end = synopsis.find('\n', start);
		std::string line = synopsis.substr(start, end - start);
		const size_t name = line.find("tracker-host");
		page += roff(line.substr(name).c_str()) + "\n";
		start = end + 1;
	}
	page += ".fi\n.SH DESCRIPTION\n";
	for (size_t i = 0; i < sizeof kAbout / sizeof kAbout[0]; i++)
		page += (i > 0 ? ".PP\n" : "") + roff(kAbout[i]) + "\n";
	const char *const headings[] = {".SH OPTIONS\n", ".SS \"Settings for tests and scripts\"\n"};
	for (Section section : {kGeneral, kSettings}) {
		page += headings[section];
		for (const Option &option : kOptions) {
			if (option.section != section)
				continue;
			std::string name = roff(label(option).c_str());
			if (option.valueName != nullptr) {
				const size_t value = name.rfind(std::string(" ") + roff(option.valueName));
				name =
				    "\\fB" + name.substr(0, value) + "\\fR \\fI" + name.substr(value + 1) + "\\fR";
			} else {
				name = "\\fB" + name + "\\fR";
			}
			page += ".TP\n" + name + "\n" + roff(option.help) + "\n";
		}
	}
	page += ".SH STOPPING\n" + roff(stoppingText().c_str()) + "\n.SH \"EXIT STATUS\"\n";
	for (const ExitStatus &status : kExitStatuses)
		page += std::string(".TP\n") + roff(status.status) + "\n" + roff(status.meaning) + "\n";
	page += ".SH EXAMPLES\n" + tagged(kExamples, sizeof kExamples / sizeof kExamples[0]);
	page += ".SH FILES\n" + tagged(kFiles, sizeof kFiles / sizeof kFiles[0]);
	page +=
	    ".SH ENVIRONMENT\n" + tagged(kEnvironment, sizeof kEnvironment / sizeof kEnvironment[0]);
	// Each page named in bold, its section after it in roman, as man pages cite one another.
	page += ".SH \"SEE ALSO\"\n";
	std::string seeAlso = kSeeAlso;
	for (size_t at = 0; at < seeAlso.size();) {
		const size_t open = seeAlso.find('(', at);
		const size_t close = seeAlso.find(')', open);
		page += ".BR " + roff(seeAlso.substr(at, open - at).c_str()) + " " +
		        seeAlso.substr(open, close - open + 1) + (close + 1 < seeAlso.size() ? " ," : "") +
		        "\n";
		at = seeAlso.find_first_not_of(", ", close + 1);
		if (at == std::string::npos)
			break;
	}
	return page;
}

// Options may stand anywhere before "--", with their values as the next argument or after "=";
// getopt_long gives the GNU tools' reading of that.
Command parse(int argc, char **argv)
{
	std::vector<option> longOptions;
	std::string shortOptions = ":";
	for (size_t row = 0; row < kOptionCount; row++) {
		const Option &o = kOptions[row];
		longOptions.push_back({o.name, o.argument, nullptr, kFirstRow + static_cast<int>(row)});
		if (o.letter != 0)
			shortOptions += o.letter;
	}
	longOptions.push_back({nullptr, 0, nullptr, 0});

	// The row of a long option's id or of a short option's letter; nullptr for none.
	const auto rowOf = [](int id) -> const Option * {
		if (id >= kFirstRow && id < kFirstRow + static_cast<int>(kOptionCount))
			return &kOptions[id - kFirstRow];
		for (const Option &o : kOptions)
			if (o.letter != 0 && o.letter == id)
				return &o;
		return nullptr;
	};

	Command command;
	opterr = 0;
	int id = 0;
	while ((id = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), nullptr)) !=
	       -1) {
		const char *given = argv[optind - 1];
		const Option *row = rowOf(id);
		if (id == ':') {
			const Option *missing = rowOf(optopt);
			usageError("%s", missing != nullptr && missing->need != nullptr
			                     ? missing->need
			                     : "an option needs a value");
		}
		if (row ==
		    nullptr) { // '?': unknown, ambiguous, or a value given to an option that takes none
			if (optopt != 0 && std::strncmp(given, "--", 2) == 0)
				usageError("%.*s takes no value", static_cast<int>(std::strcspn(given, "=")),
				           given);
			if (optopt != 0)
				usageError("unknown option -%c", optopt);
			usageError("unknown option %s", given);
		}
		if (row->kind == kMode) {
			if (!command.mode.empty())
				usageError("%s and %s go alone", command.mode.c_str(), given);
			command.mode = std::string("--") + row->name;
		}
		if (!row->take(command, optarg))
			usageError("%s", row->need);
		if (row->kind == kRun)
			command.runOptions++;
	}
	command.operands.assign(argv + optind, argv + argc);
	return command;
}

} // namespace host
