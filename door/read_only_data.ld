/* The door's read-only data (texts, tables) goes into the first segment, with the program
   headers and the dynamic symbols that start-up reads anyway, and not next to the unwinding
   tables: the kernel maps a segment's pages in 64 kB windows around each page touched, and
   the unwinding tables (about 50 kB) are read only when an exception is thrown, which a
   waiting door has not done. Neither segment is writable or executable. */
SECTIONS
{
  .rodata_with_headers : { *(.rodata .rodata.* .gnu.linkonce.r.*) }
}
INSERT AFTER .rela.plt;
