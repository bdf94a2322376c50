// The cells of the workbook export benchmark written by libxlsxwriter in its streaming
// (constant memory) mode: bench_xlsxwriter_cells FILE ROWS. The same values as the generated
// result of workbook_export.cpp, column by column.

#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_xlsxwriter_cells FILE ROWS\n");
        return 2;
    }
    const int rows = std::atoi(argv[2]);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(argv[1], &options);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "SQLResult");
    char text[64];
    // snprintf rather than string concatenation: GCC 12 at -O3 warns falsely on the latter.
    for (int c = 0; c < 10; ++c) {
        std::snprintf(text, sizeof text, "C%d", c);
        worksheet_write_string(sheet, 0, lxw_col_t(c), text, nullptr);
    }
    for (int r = 0; r < rows; ++r) {
        const lxw_row_t row = lxw_row_t(r + 1);
        worksheet_write_number(sheet, row, 0, r, nullptr);
        worksheet_write_number(sheet, row, 1, r + 0.5, nullptr);
        worksheet_write_number(sheet, row, 2, r * 0.25, nullptr);
        std::snprintf(text, sizeof text, "Customer %d", r);
        worksheet_write_string(sheet, row, 3, text, nullptr);
        std::snprintf(text, sizeof text, "%05d", r % 100000);
        worksheet_write_string(sheet, row, 4, text, nullptr);
        const int seconds = r % 60, minutes = (r / 60) % 60, hours = (r / 3600) % 24, days = r / 86400;
        lxw_datetime stamp{2024, 1, 1 + days, hours, minutes, double(seconds)};
        worksheet_write_datetime(sheet, row, 5, &stamp, nullptr);
        worksheet_write_boolean(sheet, row, 6, r % 2 == 0, nullptr);
        worksheet_write_number(sheet, row, 7, r * 7.0, nullptr);
        worksheet_write_string(sheet, row, 8, "a note & <more>", nullptr);
        worksheet_write_number(sheet, row, 9, (r % 3 == 0 ? -1 : 1) * r / 1000.0, nullptr);
    }
    return workbook_close(workbook) == LXW_NO_ERROR ? 0 : 1;
}
