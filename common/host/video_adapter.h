// The emulated PC video adapters of the direct video modes: video memory, the
// CRT controller's cursor registers, the colour adapter's mode-control,
// colour-select and status registers, and a renderer that shows the emulated
// screen on the real terminal.
//
// Video memory of one adapter (row r, column c, 80 columns):
//
//   offset            size  meaning
//   r*160 + c*2       1     character (code page 437)
//   r*160 + c*2 + 1   1     attribute: bits 0-2 foreground, 3 bright,
//                           4-6 background, 7 blink
//
// Ports:
//
//   port   meaning
//   3B4h   monochrome CRT controller index (0Eh cursor high, 0Fh cursor low)
//   3B5h   monochrome CRT controller data
//   3D4h   colour CRT controller index
//   3D5h   colour CRT controller data
//   3D8h   colour mode control (01h display off, 2Dh b/w on, 29h colour on)
//   3D9h   colour select (border colour in text mode)
//   3DAh   colour status: bit 0 retrace, bit 3 vertical retrace; both toggle
//          at every read, so every wait for a retrace ends
#pragma once

#include <cstddef>
#include <vector>

enum : unsigned {
    VIDEO_MONO_SEG = 0xB000,
    VIDEO_COLOUR_SEG = 0xB800,
    PORT_MONO_INDEX = 0x3B4,
    PORT_MONO_DATA = 0x3B5,
    PORT_COLOUR_INDEX = 0x3D4,
    PORT_COLOUR_DATA = 0x3D5,
    PORT_MODE_CONTROL = 0x3D8,
    PORT_COLOUR_SELECT = 0x3D9,
    PORT_STATUS = 0x3DA,
    CRTC_CURSOR_HIGH = 0x0E,
    CRTC_CURSOR_LOW = 0x0F,
};

// A real-mode segment: every 16-bit offset lies inside it.
enum : std::size_t { VIDEO_SEGMENT_BYTES = 0x10000 };

// The memory at a segment (B000h, B800h or any other a configuration names),
// VIDEO_SEGMENT_BYTES long, filled with blanks in white on black (0720h)
// until written. The pointer stays valid until host_video_reset.
unsigned char* host_video_memory(unsigned seg);

// Port input and output, as the IN and OUT instructions.
void host_port_out(unsigned port, unsigned char value);
unsigned char host_port_in(unsigned port);

// CLI and STI around a single cell write with snow avoidance. The emulation
// has no interrupts to hold off; it only records them.
void host_interrupts_off();
void host_interrupts_on();

// What the program did to the adapters, in order, for tests.
enum class PortEventKind { OUT, IN, CLI, STI };
struct PortEvent {
    PortEventKind kind;
    unsigned port;        // 0 for CLI and STI
    unsigned char value;  // written, or answered to a read
};
const std::vector<PortEvent>& host_port_log();
void host_port_log_clear();
// Called with every event as it happens (null: none), so a test can look at
// video memory at the moment of a register write.
extern void (*host_port_watch)(const PortEvent& event);

// Register contents.
unsigned host_crtc_register(unsigned index_port, unsigned reg);
unsigned host_crtc_cursor(unsigned index_port);  // cell index in 0Eh/0Fh
unsigned char host_mode_control();
unsigned char host_colour_select();

// Renderer: draws the screen of `rows` x 80 cells at `seg` on the terminal
// through host_con_out. Only the cells that changed since the last draw are
// sent (all of them the first time, or after another segment, another row
// count or host_video_forget); then the terminal cursor goes to the cell in
// the cursor registers of the CRT controller at crtc_index_port.
void host_video_draw(unsigned seg, int rows, unsigned crtc_index_port);
// The terminal no longer shows the emulated screen (DOS-call output came in
// between): the next draw sends every cell.
void host_video_forget();

// Everything back to power-on: memory, registers, log, renderer state.
void host_video_reset();
