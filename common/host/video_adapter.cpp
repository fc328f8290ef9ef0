// The emulated monochrome and colour adapters: what the direct video modes
// write into, and the renderer that puts it on the terminal.
#include "common/host/video_adapter.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "common/host/host.h"

void (*host_port_watch)(const PortEvent& event) = nullptr;

namespace {

std::map<unsigned, std::unique_ptr<unsigned char[]>> memories;

struct Crtc {
    unsigned index = 0;
    unsigned char regs[32] = {};
};
Crtc mono_crtc, colour_crtc;
unsigned char mode_control = 0, colour_select = 0, status = 0;

// The log keeps the most recent events; a long run with snow avoidance
// would otherwise grow it without end.
enum : std::size_t { LOG_LIMIT = 1u << 18 };
std::vector<PortEvent> port_log;

// What the terminal shows: a copy of the cells last drawn.
std::vector<unsigned char> shown;
bool shown_valid = false;
unsigned shown_cursor = ~0u;  // the hardware cursor the terminal was last shown
unsigned shown_seg = 0;

void record(PortEventKind kind, unsigned port, unsigned char value)
{
    if (port_log.size() >= LOG_LIMIT)
        port_log.erase(port_log.begin(), port_log.begin() + LOG_LIMIT / 2);
    PortEvent event{kind, port, value};
    port_log.push_back(event);
    if (host_port_watch)
        host_port_watch(event);
}

Crtc* crtc_at(unsigned port)
{
    switch (port) {
    case PORT_MONO_INDEX:
    case PORT_MONO_DATA:
        return &mono_crtc;
    case PORT_COLOUR_INDEX:
    case PORT_COLOUR_DATA:
        return &colour_crtc;
    default:
        return nullptr;
    }
}

// The adapter's character generator draws code page 437; the terminal wants
// UTF-8. Control codes have glyphs of their own on the adapter.
const char* const cp437_low[32] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
};
const char* const cp437_high[129] = {
    "⌂",
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " ",
};

void put_glyph(std::string& out, unsigned char c)
{
    if (c < 0x20)
        out += cp437_low[c];
    else if (c >= 0x7F)
        out += cp437_high[c - 0x7F];
    else
        out += static_cast<char>(c);
}

// PC attribute colour to ANSI colour number (the same exchange both ways).
const unsigned char ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void put_sgr(std::string& out, unsigned char attr)
{
    char seq[32];
    std::snprintf(seq, sizeof seq, "\033[0;%s%s3%u;4%um", attr & 0x08 ? "1;" : "",
                  attr & 0x80 ? "5;" : "", ansi_colour[attr & 7], ansi_colour[(attr >> 4) & 7]);
    out += seq;
}

void put_goto(std::string& out, unsigned row, unsigned col)
{
    char seq[24];
    std::snprintf(seq, sizeof seq, "\033[%u;%uH", row + 1, col + 1);
    out += seq;
}

}  // namespace

unsigned char* host_video_memory(unsigned seg)
{
    auto& mem = memories[seg & 0xFFFF];
    if (!mem) {
        mem = std::make_unique<unsigned char[]>(VIDEO_SEGMENT_BYTES);
        for (std::size_t i = 0; i < VIDEO_SEGMENT_BYTES; i += 2) {
            mem[i] = 0x20;
            mem[i + 1] = 0x07;
        }
    }
    return mem.get();
}

void host_port_out(unsigned port, unsigned char value)
{
    if (Crtc* crtc = crtc_at(port)) {
        if (port == PORT_MONO_INDEX || port == PORT_COLOUR_INDEX)
            crtc->index = value & 0x1F;
        else
            crtc->regs[crtc->index] = value;
    } else if (port == PORT_MODE_CONTROL) {
        mode_control = value;
    } else if (port == PORT_COLOUR_SELECT) {
        colour_select = value;
    }
    record(PortEventKind::OUT, port, value);
}

unsigned char host_port_in(unsigned port)
{
    unsigned char value = 0xFF;
    if (Crtc* crtc = crtc_at(port)) {
        value = (port == PORT_MONO_DATA || port == PORT_COLOUR_DATA)
                    ? crtc->regs[crtc->index]
                    : static_cast<unsigned char>(crtc->index);
    } else if (port == PORT_STATUS) {
        // Retrace and vertical retrace come and go with every look, so a
        // loop waiting for either state ends within two reads.
        status ^= 0x09;
        value = status;
    }
    record(PortEventKind::IN, port, value);
    return value;
}

void host_interrupts_off()
{
    record(PortEventKind::CLI, 0, 0);
}

void host_interrupts_on()
{
    record(PortEventKind::STI, 0, 0);
}

const std::vector<PortEvent>& host_port_log()
{
    return port_log;
}

void host_port_log_clear()
{
    port_log.clear();
}

unsigned host_crtc_register(unsigned index_port, unsigned reg)
{
    Crtc* crtc = crtc_at(index_port);
    return crtc ? crtc->regs[reg & 0x1F] : 0;
}

unsigned host_crtc_cursor(unsigned index_port)
{
    return host_crtc_register(index_port, CRTC_CURSOR_HIGH) * 256u +
           host_crtc_register(index_port, CRTC_CURSOR_LOW);
}

unsigned char host_mode_control()
{
    return mode_control;
}

unsigned char host_colour_select()
{
    return colour_select;
}

void host_video_draw(unsigned seg, int rows, unsigned crtc_index_port)
{
    const int max_rows = static_cast<int>(VIDEO_SEGMENT_BYTES / 160);
    if (rows < 1)
        rows = 1;
    if (rows > max_rows)
        rows = max_rows;
    const unsigned cells = static_cast<unsigned>(rows) * 80;
    const unsigned char* mem = host_video_memory(seg);

    std::string out;
    const bool full = !shown_valid || shown_seg != (seg & 0xFFFF) || shown.size() != cells * 2;
    if (full) {
        out += "\033[0m\033[H\033[2J";
        shown.assign(cells * 2, 0);
        shown_seg = seg & 0xFFFF;
        shown_valid = true;
    }
    int attr_sent = -1;  // the terminal's colours are unknown at the start
    unsigned next = cells;  // cell the terminal cursor stands on, if known
    for (unsigned i = 0; i < cells; ++i) {
        unsigned char ch = mem[2 * i], attr = mem[2 * i + 1];
        if (!full && shown[2 * i] == ch && shown[2 * i + 1] == attr)
            continue;
        if (i != next)
            put_goto(out, i / 80, i % 80);
        if (attr != attr_sent) {
            put_sgr(out, attr);
            attr_sent = attr;
        }
        put_glyph(out, ch);
        shown[2 * i] = ch;
        shown[2 * i + 1] = attr;
        // After column 79 the terminal's own wrap rules decide; move explicitly.
        next = i % 80 == 79 ? cells : i + 1;
    }
    if (attr_sent >= 0)
        out += "\033[0m";

    unsigned cursor = host_crtc_cursor(crtc_index_port);
    // Nothing changed: the terminal is left alone, so text that went straight
    // to standard output since the last draw keeps its place after it.
    if (out.empty() && cursor == shown_cursor)
        return;
    shown_cursor = cursor;
    unsigned row = cursor / 80, col = cursor % 80;
    if (row >= static_cast<unsigned>(rows))
        row = static_cast<unsigned>(rows) - 1;
    put_goto(out, row, col);
    host_con_out(out.data(), out.size());
    host_con_flush();
}

void host_video_forget()
{
    shown_valid = false;
    shown_cursor = ~0u;
}

void host_video_reset()
{
    memories.clear();
    mono_crtc = Crtc{};
    colour_crtc = Crtc{};
    mode_control = colour_select = status = 0;
    port_log.clear();
    host_port_watch = nullptr;
    shown.clear();
    shown_valid = false;
    shown_cursor = ~0u;
    shown_seg = 0;
    host_video_renderer = nullptr;
}
