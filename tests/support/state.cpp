/*
 * Puts every module's program-wide state back to its start value so that each test begins from the
 * same point. Heap blocks are freed before their pointers are cleared, and because free(nullptr)
 * does nothing, the reset can also run on state that was never loaded. tables_at_limits sets the
 * configured table limits and then allocates the catalogue tables at those sizes.
 */
#include "tests/support/state.h"

#include <cstdlib>
#include <cstring>

#include "common/catalogue/catalogue.h"
#include "common/config/configuration.h"
#include "common/console/console.h"
#include "common/console/line_input.h"
#include "common/host/video_adapter.h"
#include "decklist/listing.h"
#include "decklist/menu.h"
#include "decklist/output.h"
#include "decklist/printdef.h"
#include "decklist/selection.h"
#include "decklist/sort.h"
#include "decklist/vollist.h"
#include "decknote/comment_import.h"

void reset_program_state()
{
    // Console.
    console_reset_buffers();
    menu_intact = 0;
    below_used = 0;
    stop_requested = 0;
    cursor_offset = 0;
    start_mode = 0;
    start_seg = 0;
    config.raw_wanted = 0;
    config.pf_ibm_layout = 0;
    config.expert_mode = 0;
    device_info_saved = 0;
    saved_device_info = 0;
    {
        const uint16_t colours[12] = {0, 1, 0, 0, 7, 7, 0, 0, 0, 0, 7, 0};
        std::memcpy(config.colour_table, colours, sizeof colours);
    }
    // This is called only after the colour table above holds its start values.
    scr_colours(0);

    // Catalogue: tables and strings released, counts and flags cleared.
    releasefdk();
    nv = ns = nf = 0;
    name_given = 0;
    database_loaded = 0;
    // Each pointer is set to null after it is freed, so a second reset frees nothing twice.
    std::free(database_name);
    database_name = nullptr;

    // Comment import.
    std::free(comment_file);
    comment_file = nullptr;
    release_name_index();
    import_copy_fault = 0;
    import_counts = ImportCounts{};

    // Line input.
    input_aborted = 0;
    list_out_of_memory = 0;

    // Selection and sorting.
    free_selection();
    sel_count = 0;
    std::memset(sel_options, 0, sizeof sel_options);
    std::memset(sel_used, 0, sizeof sel_used);
    sel_from_date = sel_to_date = 0;
    sel_min_size = sel_max_size = 0;
    backup_check = 0;
    std::memset(sort_keys, 0, sizeof sort_keys);
    std::memset(sort_dirs, 0, sizeof sort_dirs);
    sort_count = 0;
    checked_disk = 0;

    // Output destinations.
    out_dest = 'S';
    export_mode = 0;
    want_headers = 1;
    out_margin = out_lines = out_width = 0;
    field_sep = ',';
    quote_all = 0;
    print_columns = 2;
    vol_order = 0;

    // Listings.
    blank_lines = 0;
    print_aborted = 0;

    // Printer definition.
    std::free(printer.label_id);
    printer = PrinterDef{};
    printer_loaded = 0;
    std::free(printer_file);
    printer_file = nullptr;

    // Configuration.
    std::free(config_name);
    config_name = nullptr;
    // The exception list is released first, and then its head is cleared so that no later code can
    // reach the freed nodes.
    free_list(config.exceptions);
    config.exceptions = nullptr;
    config.screen_mode = 0;
    config.screen_rows = 25;
    config.printer_width = config.page_lines = config.left_margin = 0;

    // Direct video: the emulated adapters back to power-on, snow avoidance
    // and the colour mode values as the defaults leave them.
    host_video_reset();
    config.snow_check = 0;
    config.colour_wanted = 0;
    display_off_value = 0x01;
    display_on_value = 0x2D;
}

int tables_at_limits(unsigned files, unsigned subdirs, unsigned volumes)
{
    // The casts keep only the low 16 bits, so a limit of 70000 becomes 4464.
    config.max_files = static_cast<uint16_t>(files);
    config.max_subdirs = static_cast<uint16_t>(subdirs);
    config.max_volumes = static_cast<uint16_t>(volumes);
    // allocfdk must run after the three limits are set, because it allocates the tables at those
    // sizes.
    return allocfdk();
}
