#include "tests/support/state.h"

#include <cstdlib>
#include <cstring>

#include "common/catalogue/catalogue.h"
#include "common/config/configuration.h"
#include "common/console/console.h"
#include "common/console/line_input.h"
#include "common/host/video_adapter.h"
#include "decknote/comment_import.h"

void reset_program_state()
{
    // Console.
    out_file = host_stdout();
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
    scr_colours(0);
    if (!work_buffer)
        work_buffer = static_cast<char*>(std::malloc(WORK_BUFFER_SIZE));
    if (work_buffer)
        std::memset(work_buffer, 0, WORK_BUFFER_SIZE);

    // Catalogue: tables and strings released, counts and flags cleared.
    releasefdk();
    nv = ns = nf = 0;
    name_given = 0;
    database_loaded = 0;
    std::free(database_name);
    database_name = nullptr;

    // Comment import.
    std::free(comment_file);
    comment_file = nullptr;
    index_built = 0;
    import_copy_fault = 0;
    import_counts = ImportCounts{};

    // Line input.
    input_aborted = 0;

    // Configuration.
    std::free(config_name);
    config_name = nullptr;
    config.screen_mode = 0;
    config.screen_rows = 25;

    // Direct video: the emulated adapters back to power-on, snow avoidance
    // and the colour mode values as the defaults leave them.
    host_video_reset();
    config.snow_check = 0;
    config.colour_wanted = 0;
    display_off_value = 0x01;
    display_on_value = 0x2D;
}
