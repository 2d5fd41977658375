// The benchmarks' baseline: the least an ncurses program needs to show
// QUELT's title screen and answer keys. It sets the terminal up as QUELT's
// back end does (newterm on /dev/tty, raw, keypad, colours), draws the same
// five title lines, then on every key changes the same seven cells that F9
// changes at QUELT's menu (INSERT / REPLACE) and puts the cursor where the
// menu waits. Esc or q ends it.
#include <curses.h>

#include <clocale>
#include <cstdio>

namespace {

// Pairs as QUELT makes them on a 256-colour terminal (the harness's
// xterm-256color): the shared entries nearest to the PC's colours, PC 15
// as 231 (FFFFFF), PC 9 (light blue, 5555FF) as 63 (5F5FFF), PC 7 (AAAAAA)
// as 248 (A8A8A8), on PC 0 as 16 (000000). The same 256-colour codes make
// the same number of bytes.
constexpr short kTitlePair = 1;
constexpr short kNormalPair = 2;
constexpr short kIndicatorPair = 3;

struct Line {
  int row;  // 0-based, as curses counts
  int column;
  short pair;
  const char* text;
};

constexpr Line kTitle[] = {
    {9, 34, kTitlePair, "QUELT v2.0"},
    {11, 26, kTitlePair, "(C) 2026 QUELT developers"},
    {13, 17, kTitlePair, "This program creates or revises KORVANE.INI,"},
    {14, 24, kTitlePair, "the start-up file for KORVANE."},
    {19, 39, kNormalPair, "Press any key ...  "},
};

// Where QUELT's colour editor shows the indicator and waits, in an 80x25
// window (the 40-column screen starts at column 20).
constexpr int kIndicatorRow = 10;
constexpr int kIndicatorColumn = 49;
constexpr int kWaitRow = 15;
constexpr int kWaitColumn = 44;

void DrawTitle() {
  for (const Line& line : kTitle) {
    attr_set(A_NORMAL, line.pair, nullptr);
    mvaddstr(line.row, line.column, line.text);
  }
  refresh();
}

void Toggle(bool replace) {
  attr_set(A_NORMAL, kIndicatorPair, nullptr);
  mvaddstr(kIndicatorRow, kIndicatorColumn, replace ? "REPLACE" : "INSERT ");
  move(kWaitRow, kWaitColumn);
  refresh();
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "");
  std::FILE* out = std::fopen("/dev/tty", "w");
  std::FILE* in = std::fopen("/dev/tty", "r");
  if (out == nullptr || in == nullptr) {
    std::fputs("minimal_ncurses: no terminal\n", stderr);
    return 1;
  }
  SCREEN* screen = newterm(nullptr, out, in);
  if (screen == nullptr) {
    std::fputs("minimal_ncurses: cannot start the terminal\n", stderr);
    return 1;
  }
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  set_escdelay(25);  // QUELT's own default
  start_color();
  init_pair(kTitlePair, 231, 16);
  init_pair(kNormalPair, 248, 16);
  init_pair(kIndicatorPair, 63, 16);
  DrawTitle();
  bool replace = false;
  for (;;) {
    wint_t key = 0;
    const int kind = get_wch(&key);
    if (kind == OK && (key == 27 || key == 'q')) break;
    if (kind == ERR) continue;
    replace = !replace;
    Toggle(replace);
  }
  endwin();
  delscreen(screen);
  return 0;
}
