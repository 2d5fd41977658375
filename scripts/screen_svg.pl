#!/usr/bin/perl
# Turns a terminal screen captured by `tmux capture-pane -e -p -N` (UTF-8
# text with SGR control sequences, whose state carries from one line to the
# next) into an SVG picture of its cells: each cell's background as a
# rectangle, its character in its foreground colour, bold, underlined or
# reversed as the terminal shows it. The palette is the PC's for the first
# 16 colours, xterm's for the rest.
# Usage: screen_svg.pl COLUMNS ROWS < capture > picture.svg
use strict;
use warnings;
use utf8;
use open qw(:std :encoding(UTF-8));

my ($columns, $rows) = @ARGV;
die "usage: screen_svg.pl COLUMNS ROWS\n" unless $columns && $rows;
my ($cell_w, $cell_h, $font_size, $baseline) = (10, 20, 16.6, 15);

my @palette = qw(000000 aa0000 00aa00 aa5500 0000aa aa00aa 00aaaa aaaaaa
                 555555 ff5555 55ff55 ffff55 5555ff ff55ff 55ffff ffffff);
sub colour {
  my ($n) = @_;
  return $palette[$n] if $n < 16;
  if ($n < 232) {
    my @level = (0, 95, 135, 175, 215, 255);
    $n -= 16;
    return sprintf '%02x%02x%02x', $level[int($n / 36)], $level[int($n / 6) % 6], $level[$n % 6];
  }
  my $grey = 8 + 10 * ($n - 232);
  return sprintf '%02x%02x%02x', $grey, $grey, $grey;
}

my %state;
sub reset_state { %state = (fg => undef, bg => undef, bold => 0, underline => 0, reverse => 0, hidden => 0) }
reset_state();

sub sgr {
  my @codes = map { $_ eq '' ? 0 : $_ } split /[;:]/, $_[0], -1;
  @codes = (0) unless @codes;
  while (@codes) {
    my $c = shift @codes;
    if ($c == 0) { reset_state() }
    elsif ($c == 1) { $state{bold} = 1 }
    elsif ($c == 4) { $state{underline} = 1 }
    elsif ($c == 7) { $state{reverse} = 1 }
    elsif ($c == 8) { $state{hidden} = 1 }
    elsif ($c == 22) { $state{bold} = 0 }
    elsif ($c == 24) { $state{underline} = 0 }
    elsif ($c == 27) { $state{reverse} = 0 }
    elsif ($c == 28) { $state{hidden} = 0 }
    elsif ($c >= 30 && $c <= 37) { $state{fg} = $c - 30 }
    elsif ($c == 39) { $state{fg} = undef }
    elsif ($c >= 40 && $c <= 47) { $state{bg} = $c - 40 }
    elsif ($c == 49) { $state{bg} = undef }
    elsif ($c >= 90 && $c <= 97) { $state{fg} = $c - 82 }
    elsif ($c >= 100 && $c <= 107) { $state{bg} = $c - 92 }
    elsif (($c == 38 || $c == 48) && @codes >= 2 && $codes[0] == 5) {
      shift @codes;
      $state{$c == 38 ? 'fg' : 'bg'} = shift @codes;
    }
  }
}

# The look of a cell in the current state: foreground, background, bold,
# underline. The terminal's own colours are light grey on black; bold in
# the default colour is drawn bright, as most terminals draw it.
sub look {
  my $fg = defined $state{fg} ? colour($state{fg}) : ($state{bold} ? 'ffffff' : 'aaaaaa');
  my $bg = defined $state{bg} ? colour($state{bg}) : '000000';
  ($fg, $bg) = ($bg, $fg) if $state{reverse};
  $fg = $bg if $state{hidden};
  return ($fg, $bg, $state{bold}, $state{underline});
}

sub escaped {
  my ($text) = @_;
  $text =~ s/&/&amp;/g;
  $text =~ s/</&lt;/g;
  $text =~ s/>/&gt;/g;
  return $text;
}

my ($width, $height) = ($columns * $cell_w, $rows * $cell_h);
my (@rects, @texts);
my $row = 0;
while (my $line = <STDIN>) {
  last if $row >= $rows;
  chomp $line;
  my $column = 0;
  while (length $line) {
    if ($line =~ s/^\e\[([0-9;:]*)m//) { sgr($1); next }
    if ($line =~ s/^\e(?:\[[0-9;:?]*[A-Za-z]|.)//) { next }
    $line =~ s/^(.)//s;
    my $ch = $1;
    next if $column >= $columns;
    my ($fg, $bg, $bold, $underline) = look();
    my ($x, $y) = ($column * $cell_w, $row * $cell_h);
    push @rects, qq(<rect x="$x" y="$y" width="$cell_w" height="$cell_h" fill="#$bg"/>) if $bg ne '000000';
    if ($ch ne ' ') {
      my $style = $bold ? ' font-weight="bold"' : '';
      push @texts, sprintf '<text x="%d" y="%d" fill="#%s"%s>%s</text>', $x, $y + $baseline, $fg, $style,
        escaped($ch);
    }
    push @rects, sprintf '<rect x="%d" y="%d" width="%d" height="1" fill="#%s"/>', $x, $y + $baseline + 2,
      $cell_w, $fg if $underline;
    $column++;
  }
  $row++;
}

print qq(<?xml version="1.0" encoding="UTF-8"?>\n);
print qq(<svg xmlns="http://www.w3.org/2000/svg" width="$width" height="$height" viewBox="0 0 $width $height">\n);
print qq(<rect width="100%" height="100%" fill="#000000"/>\n);
print "$_\n" for @rects;
print qq(<g font-family="DejaVu Sans Mono" font-size="$font_size" xml:space="preserve">\n);
print "$_\n" for @texts;
print "</g>\n</svg>\n";
