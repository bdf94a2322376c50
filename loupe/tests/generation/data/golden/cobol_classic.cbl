       IDENTIFICATION DIVISION.
       PROGRAM-ID. ORDERPGM01.

      ******************************************************************
      * Work with the records of a data file.
      *
      * Program . . : ORDERPGM01
      * Text  . . . : Mantenimiento de las lineas de los pedidos
      * File  . . . : ORDERLIB01/ORDERLINES
      * Format  . . : ORDERLINER
      * Screens . . : ORDERDSP01
      * Dialect . . : OPM COBOL (COBOL/400)
      * Compile with:
      *   CRTCBLPGM PGM(ORDERPGM01) SRCFILE(QCBLSRC)
      *
      * Shows the file's records as a list of lines.
      * Options on a list line: 2, 4
      * or 5; on the header: 1 to 5.
      * Keys of the list
      *   F3 or F12 = quits
      *   F5 = reads anew
      *   F6 = adds another record
      *   55  = clears the list of records
      *   61  = the key fields are protected
      *   62  = the others are protected too
      *   63  = wrong option or key exists
      *   64  = no record has the key typed
      ******************************************************************

       ENVIRONMENT DIVISION.
       CONFIGURATION SECTION.
       SOURCE-COMPUTER. IBM-AS400.
       OBJECT-COMPUTER. IBM-AS400.

       INPUT-OUTPUT SECTION.
       FILE-CONTROL.

      * The display file: its screens, list, indicators.
           SELECT SCREENFILE
               ASSIGN TO WORKSTATION-ORDERDSP01-SI
               ORGANIZATION IS TRANSACTION
               ACCESS MODE IS DYNAMIC
               RELATIVE KEY IS SFRRN
               FILE STATUS IS DISPLAY-STATUS.

      * The data file, read and updated by key.
           SELECT DB-FILE
               ASSIGN TO DATABASE-ORDERLINES
               ORGANIZATION IS INDEXED
               ACCESS MODE IS DYNAMIC
               RECORD KEY IS EXTERNALLY-DESCRIBED-KEY
               FILE STATUS IS FILE-STATUS.

       DATA DIVISION.
       FILE SECTION.

       FD  SCREENFILE.
       01  SCREEN-IMAGE.
               COPY DDS-ALL-FORMATS OF ORDERDSP01.

       FD  DB-FILE.
       01  DB-RECORD.
               COPY DDS-ALL-FORMATS OF ORDERLINES.

       WORKING-STORAGE SECTION.

      * Indicators of the screens: INDTB(n) is number n
       01  WS-INDICATORS.
               05  INDTB   PIC 1   OCCURS 99
                       TIMES INDICATOR 1.

      * Status of every file after each of its operations
       01  FILE-STATUS        PIC X(2) VALUE SPACES.
       01  DISPLAY-STATUS     PIC X(2) VALUE SPACES.

      * Switches, the list's record number and the list's limit
       01  LOAD-AGAIN         PIC X VALUE SPACE.
       01  CREATE-DONE        PIC X VALUE SPACE.
       01  EXIT-SW            PIC 9(1) VALUE ZERO.
       01  SFRRN              PIC 9(4) VALUE ZERO.
       01  LIST-LIMIT         PIC 9(4) VALUE IS 9999.

       PROCEDURE DIVISION.


      ******************************************************************
      * Main line: show the list, act on the answer
      ******************************************************************
       1000-MAIN-LINE.
           PERFORM 1100-OPENIO.
           PERFORM 2000-LOAD-LINES.

           PERFORM UNTIL EXIT-SW = 1
               PERFORM 2500-SHOW-SCREEN

               EVALUATE TRUE
                   WHEN INDTB(03) = B"1"
                       MOVE 1 TO EXIT-SW
                   WHEN INDTB(12) = B"1"
                       MOVE 1 TO EXIT-SW
                   WHEN INDTB(05) = B"1"
                       PERFORM 2000-LOAD-LINES
                   WHEN INDTB(06) = B"1"
                       PERFORM 4000-ADDR
                   WHEN COPT OF CTLSFL-I NOT = SPACES
                       PERFORM 3200-CONTROL-OP
                   WHEN OTHER
                       PERFORM 3000-LIST-OPT
               END-EVALUATE

               MOVE B"0" TO INDTB(05)
               MOVE B"0" TO INDTB(06)
               MOVE B"0" TO INDTB(15)
           END-PERFORM.

           PERFORM 9000-ENDPG.
           GOBACK.

      ******************************************************************
      * Open both files: the data, screens.
      ******************************************************************
       1100-OPENIO.
           OPEN I-O DB-FILE.
           PERFORM 8000-CHK-FILE-STAT.
           OPEN I-O SCREENFILE.

           MOVE ALL "0" TO WS-INDICATORS.
           MOVE 0 TO EXIT-SW.

      ******************************************************************
      * Clear the control line: its option field and key input fields
      ******************************************************************
       1200-CLR-CONTROL.
           MOVE SPACES TO COPT OF CTLSFL-O.
           MOVE ZERO TO KY1 OF CTLSFL-O.
           MOVE ZERO TO KY2 OF CTLSFL-O.
           MOVE ZERO TO KY3 OF CTLSFL-O.

      ******************************************************************
      * Load the list: clear it, then add a line per record read
      ******************************************************************
       2000-LOAD-LINES.
           PERFORM 2100-CLEAR-LINES.

      * Position the file before its first key.
           MOVE ZERO TO ORDERYEAR1 OF ORDERLINER.
           MOVE ZERO TO ORDERNUMBR OF ORDERLINER.
           MOVE ZERO TO ORDERLINE1 OF ORDERLINER.

           START DB-FILE
               KEY IS NOT LESS THAN ORDERYEAR1 OF ORDERLINER
               INVALID KEY
                   CONTINUE
           END-START.

           READ DB-FILE NEXT RECORD NO LOCK
               AT END
                   CONTINUE
           END-READ.

           PERFORM UNTIL FILE-STATUS NOT = "00"
                   OR SFRRN NOT < LIST-LIMIT
               PERFORM 2200-FILL-LIST-ENTRY
               ADD 1 TO SFRRN
               WRITE SUBFILE SCREEN-IMAGE
                   FORMAT IS "SFL01"
                   INDICATORS ARE WS-INDICATORS
                   INVALID KEY
                       CONTINUE
               END-WRITE
               READ DB-FILE NEXT RECORD NO LOCK
                   AT END
                       CONTINUE
               END-READ
           END-PERFORM.

      ******************************************************************
      * Fill a list entry from the data record that was just read.
      ******************************************************************
       2200-FILL-LIST-ENTRY.
           MOVE SPACES TO SOPT OF SFL01-O.
           MOVE ORDERYEAR1 OF ORDERLINER TO ORDERYEAR1 OF SFL01-O.
           MOVE ORDERNUMBR OF ORDERLINER TO ORDERNUMBR OF SFL01-O.
           MOVE ORDERLINE1 OF ORDERLINER TO ORDERLINE1 OF SFL01-O.
           MOVE ORDERITEM1 OF ORDERLINER TO ORDERITEM1 OF SFL01-O.
           MOVE ORDERAMNT1 OF ORDERLINER TO ORDERAMNT1 OF SFL01-O.

      ******************************************************************
      * Clear the list: the control record with 55 on.
      ******************************************************************
       2100-CLEAR-LINES.
           MOVE B"1" TO INDTB(55).
           WRITE SCREEN-IMAGE
               FORMAT IS "CTLSFL"
               INDICATORS ARE WS-INDICATORS
           END-WRITE.
           MOVE B"0" TO INDTB(55).

           MOVE ZERO TO SFRRN.

      ******************************************************************
      * Show the list, or the empty-list record instead
      ******************************************************************
       2500-SHOW-SCREEN.
      * Clear the option and keys typed on the control line
      * so that they do not run a second time.
           PERFORM 1200-CLR-CONTROL.
      * The list shows its first page: record one.
           MOVE 1 TO RCDNB OF CTLSFL-O.

      * The function keys stand below all the list
           WRITE SCREEN-IMAGE
               FORMAT IS "KEYS"
               INDICATORS ARE WS-INDICATORS
           END-WRITE.

           IF SFRRN NOT = ZERO
               WRITE SCREEN-IMAGE
                   FORMAT IS "CTLSFL"
                   INDICATORS ARE WS-INDICATORS
               END-WRITE
               READ SCREENFILE
                   FORMAT IS "CTLSFL"
                   INDICATORS ARE WS-INDICATORS
               END-READ

           ELSE
               WRITE SCREEN-IMAGE
                   FORMAT IS "EMPTYL"
                   INDICATORS ARE WS-INDICATORS
               END-WRITE
               READ SCREENFILE
                   FORMAT IS "EMPTYL"
                   INDICATORS ARE WS-INDICATORS
               END-READ

           END-IF.

      ******************************************************************
      * Process the options typed on the list lines.
      ******************************************************************
       3000-LIST-OPT.
           MOVE "N" TO LOAD-AGAIN.

           READ SUBFILE SCREENFILE NEXT MODIFIED RECORD
               FORMAT IS "SFL01"
               INDICATORS ARE WS-INDICATORS
               AT END
                   CONTINUE
           END-READ.

      * Every list line with an option typed
           PERFORM UNTIL DISPLAY-STATUS NOT = "00" OR INDTB(03) = B"1"
               PERFORM 3100-KEYS-FROM-ENTRY
               EVALUATE TRUE
                   WHEN SOPT OF SFL01-I = "2"
                       PERFORM 5000-CHGREC
                       MOVE "Y" TO LOAD-AGAIN
                   WHEN SOPT OF SFL01-I = "4"
                       PERFORM 6000-DLTR
                       MOVE "Y" TO LOAD-AGAIN
                   WHEN SOPT OF SFL01-I = "5"
                       PERFORM 7000-DSPRECORD
                       MOVE "Y" TO LOAD-AGAIN
                   WHEN SOPT OF SFL01-I NOT = SPACES
                       MOVE B"1" TO INDTB(63)
               END-EVALUATE

               MOVE SPACES TO SOPT OF SFL01-O
               REWRITE SUBFILE SCREEN-IMAGE
                   FORMAT IS "SFL01"
                   INDICATORS ARE WS-INDICATORS
                   INVALID KEY
                       CONTINUE
               END-REWRITE

               READ SUBFILE SCREENFILE NEXT MODIFIED RECORD
                   FORMAT IS "SFL01"
                   INDICATORS ARE WS-INDICATORS
                   AT END
                       CONTINUE
               END-READ
           END-PERFORM.

           IF LOAD-AGAIN = "Y"
               PERFORM 2000-LOAD-LINES
           END-IF.

      ******************************************************************
      * The key of the chosen list entry into the data file
      ******************************************************************
       3100-KEYS-FROM-ENTRY.
           MOVE ORDERYEAR1 OF SFL01-I TO ORDERYEAR1 OF ORDERLINER.
           MOVE ORDERNUMBR OF SFL01-I TO ORDERNUMBR OF ORDERLINER.
           MOVE ORDERLINE1 OF SFL01-I TO ORDERLINE1 OF ORDERLINER.

      ******************************************************************
      * Run the option typed on the control line with the keys typed in
      ******************************************************************
       3200-CONTROL-OP.
           PERFORM 3300-KEYS-FROM-CNTRL.

           EVALUATE TRUE
               WHEN COPT OF CTLSFL-I = "1"
                   PERFORM 4000-ADDR
               WHEN COPT OF CTLSFL-I = "2"
                   PERFORM 5000-CHGREC
               WHEN COPT OF CTLSFL-I = "4"
                   PERFORM 6000-DLTR
               WHEN COPT OF CTLSFL-I = "5"
                   PERFORM 7000-DSPRECORD
           END-EVALUATE.

           PERFORM 2000-LOAD-LINES.

      ******************************************************************
      * The keys typed on the control line into the data record
      ******************************************************************
       3300-KEYS-FROM-CNTRL.
           MOVE KY1 OF CTLSFL-I TO ORDERYEAR1 OF ORDERLINER.
           MOVE KY2 OF CTLSFL-I TO ORDERNUMBR OF ORDERLINER.
           MOVE KY3 OF CTLSFL-I TO ORDERLINE1 OF ORDERLINER.

      ******************************************************************
      * Make: show an empty detail record, and write it when it is new.
      ******************************************************************
       4000-ADDR.
           MOVE B"0" TO INDTB(61).
           MOVE B"0" TO INDTB(62).
           MOVE B"1" TO INDTB(65).
           MOVE B"0" TO INDTB(66).
           MOVE B"0" TO INDTB(67).
           MOVE B"0" TO INDTB(68).
           MOVE B"0" TO INDTB(63).
           MOVE B"0" TO INDTB(64).
           MOVE "N" TO CREATE-DONE.
           MOVE KY1 OF CTLSFL-I TO ORDERYEAR1 OF ORDERLINER.
           MOVE KY2 OF CTLSFL-I TO ORDERNUMBR OF ORDERLINER.
           MOVE KY3 OF CTLSFL-I TO ORDERLINE1 OF ORDERLINER.
           PERFORM 4100-CLEAR-PANEL.
           MOVE ORDERYEAR1 OF ORDERLINER TO ORDERYEAR1 OF DETAIL-O.
           MOVE ORDERNUMBR OF ORDERLINER TO ORDERNUMBR OF DETAIL-O.
           MOVE ORDERLINE1 OF ORDERLINER TO ORDERLINE1 OF DETAIL-O.

           PERFORM UNTIL CREATE-DONE = "Y" OR INDTB(03) = B"1"
               WRITE SCREEN-IMAGE
                   FORMAT IS "DETAIL"
                   INDICATORS ARE WS-INDICATORS
               END-WRITE
               READ SCREENFILE
                   FORMAT IS "DETAIL"
                   INDICATORS ARE WS-INDICATORS
               END-READ

               MOVE B"0" TO INDTB(63)
               MOVE B"0" TO INDTB(64)
               IF INDTB(03) = B"0" AND INDTB(12) = B"0"
                   PERFORM 4300-PANEL-TO-RECORD

      * Look for a record with the key: it must not exist yet
                   READ DB-FILE RECORD NO LOCK
                       INVALID KEY
                           CONTINUE
                       NOT INVALID KEY
                           MOVE B"1" TO INDTB(63)
                   END-READ

                   IF INDTB(63) = B"0"
      * No record has the key: write the new one and end the loop
                       PERFORM 4300-PANEL-TO-RECORD
                       WRITE DB-RECORD
                           INVALID KEY
                               CONTINUE
                       END-WRITE
                       PERFORM 8000-CHK-FILE-STAT
                       MOVE "Y" TO CREATE-DONE
                   END-IF
               ELSE
                   MOVE "Y" TO CREATE-DONE
               END-IF
           END-PERFORM.

           MOVE B"0" TO INDTB(12).
           MOVE B"0" TO INDTB(63).
           MOVE B"0" TO INDTB(64).

      ******************************************************************
      * Clear the detail record: blanks and zeros in every field.
      ******************************************************************
       4100-CLEAR-PANEL.
           MOVE ZERO TO ORDERYEAR1 OF DETAIL-O.
           MOVE ZERO TO ORDERNUMBR OF DETAIL-O.
           MOVE ZERO TO ORDERLINE1 OF DETAIL-O.
           MOVE SPACES TO ORDERITEM1 OF DETAIL-O.
           MOVE SPACES TO ORDERNOTE1 OF DETAIL-O.

      ******************************************************************
      * Data record into detail record: the fields the screen shows.
      ******************************************************************
       4200-RECORD-TO-PANEL.
           MOVE ORDERYEAR1 OF ORDERLINER TO ORDERYEAR1 OF DETAIL-O.
           MOVE ORDERNUMBR OF ORDERLINER TO ORDERNUMBR OF DETAIL-O.
           MOVE ORDERLINE1 OF ORDERLINER TO ORDERLINE1 OF DETAIL-O.
           MOVE ORDERITEM1 OF ORDERLINER TO ORDERITEM1 OF DETAIL-O.
           MOVE ORDERNOTE1 OF ORDERLINER TO ORDERNOTE1 OF DETAIL-O.

      ******************************************************************
      * Detail record to data record: the fields the user has typed.
      ******************************************************************
       4300-PANEL-TO-RECORD.
           MOVE ORDERYEAR1 OF DETAIL-I TO ORDERYEAR1 OF ORDERLINER.
           MOVE ORDERNUMBR OF DETAIL-I TO ORDERNUMBR OF ORDERLINER.
           MOVE ORDERLINE1 OF DETAIL-I TO ORDERLINE1 OF ORDERLINER.
           MOVE ORDERITEM1 OF DETAIL-I TO ORDERITEM1 OF ORDERLINER.
           MOVE ORDERNOTE1 OF DETAIL-I TO ORDERNOTE1 OF ORDERLINER.

      ******************************************************************
      * Change: show the record, then update it.
      ******************************************************************
       5000-CHGREC.
           MOVE B"1" TO INDTB(61).
           MOVE B"0" TO INDTB(62).
           MOVE B"0" TO INDTB(65).
           MOVE B"1" TO INDTB(66).
           MOVE B"0" TO INDTB(67).
           MOVE B"0" TO INDTB(68).
           MOVE B"0" TO INDTB(63).
           MOVE B"0" TO INDTB(64).

      * Read the record and then show it
           READ DB-FILE RECORD NO LOCK
               INVALID KEY
                   MOVE B"1" TO INDTB(64)
               NOT INVALID KEY
                   PERFORM 4200-RECORD-TO-PANEL
           END-READ.

           WRITE SCREEN-IMAGE
               FORMAT IS "DETAIL"
               INDICATORS ARE WS-INDICATORS
           END-WRITE
           READ SCREENFILE
               FORMAT IS "DETAIL"
               INDICATORS ARE WS-INDICATORS
           END-READ

           IF INDTB(03) = B"0" AND INDTB(12) = B"0"
               AND INDTB(64) = B"0"
               PERFORM 4300-PANEL-TO-RECORD

      * Read it again for update and write it back.
               READ DB-FILE RECORD
                   INVALID KEY
                       MOVE B"1" TO INDTB(64)
                   NOT INVALID KEY
                       PERFORM 4300-PANEL-TO-RECORD
                       REWRITE DB-RECORD
                           INVALID KEY
                               CONTINUE
                       END-REWRITE
                       PERFORM 8000-CHK-FILE-STAT
               END-READ
           END-IF.

           MOVE B"0" TO INDTB(12).
           MOVE B"0" TO INDTB(63).
           MOVE B"0" TO INDTB(64).

      ******************************************************************
      * Drop: show the record and delete it when it's confirmed
      ******************************************************************
       6000-DLTR.
           MOVE B"1" TO INDTB(61).
           MOVE B"1" TO INDTB(62).
           MOVE B"0" TO INDTB(65).
           MOVE B"0" TO INDTB(66).
           MOVE B"1" TO INDTB(67).
           MOVE B"0" TO INDTB(68).
           MOVE B"0" TO INDTB(63).
           MOVE B"0" TO INDTB(64).

           READ DB-FILE RECORD NO LOCK
               INVALID KEY
                   MOVE B"1" TO INDTB(64)
               NOT INVALID KEY
                   PERFORM 4200-RECORD-TO-PANEL
           END-READ.

           WRITE SCREEN-IMAGE
               FORMAT IS "DETAIL"
               INDICATORS ARE WS-INDICATORS
           END-WRITE
           READ SCREENFILE
               FORMAT IS "DETAIL"
               INDICATORS ARE WS-INDICATORS
           END-READ

           IF INDTB(03) = B"0" AND INDTB(12) = B"0"
               AND INDTB(64) = B"0"
               READ DB-FILE RECORD
                   INVALID KEY
                       MOVE B"1" TO INDTB(64)
                   NOT INVALID KEY
                       DELETE DB-FILE RECORD
                           INVALID KEY
                               CONTINUE
                       END-DELETE
                       PERFORM 8000-CHK-FILE-STAT
               END-READ
           END-IF.

           MOVE B"0" TO INDTB(12).
           MOVE B"0" TO INDTB(63).
           MOVE B"0" TO INDTB(64).

      ******************************************************************
      * Show data: show a record with its fields locked.
      ******************************************************************
       7000-DSPRECORD.
           MOVE B"1" TO INDTB(61).
           MOVE B"1" TO INDTB(62).
           MOVE B"0" TO INDTB(65).
           MOVE B"0" TO INDTB(66).
           MOVE B"0" TO INDTB(67).
           MOVE B"1" TO INDTB(68).
           MOVE B"0" TO INDTB(63).
           MOVE B"0" TO INDTB(64).

      * Read the record, then show it locked.
           READ DB-FILE RECORD NO LOCK
               INVALID KEY
                   MOVE B"1" TO INDTB(64)
               NOT INVALID KEY
                   PERFORM 4200-RECORD-TO-PANEL
           END-READ.

           WRITE SCREEN-IMAGE
               FORMAT IS "DETAIL"
               INDICATORS ARE WS-INDICATORS
           END-WRITE
           READ SCREENFILE
               FORMAT IS "DETAIL"
               INDICATORS ARE WS-INDICATORS
           END-READ

           MOVE B"0" TO INDTB(12).
           MOVE B"0" TO INDTB(63).
           MOVE B"0" TO INDTB(64).

      ******************************************************************
      * Check the file status of the last operation on the data file.
      ******************************************************************
       8000-CHK-FILE-STAT.
           EVALUATE FILE-STATUS
               WHEN "00"
               WHEN "02"
               WHEN "04"
                   CONTINUE
               WHEN "22"
                   DISPLAY "A record with the key exists yet."
                       UPON CONSOLE
               WHEN "23"
                   DISPLAY "The record is not found."
                       UPON CONSOLE
               WHEN "9D"
                   DISPLAY "The record is locked, try again"
                       UPON CONSOLE
               WHEN OTHER
                   DISPLAY "File status is " FILE-STATUS
           END-EVALUATE.

      ******************************************************************
      * Close both files: screen, data file.
      ******************************************************************
       9000-ENDPG.
           CLOSE SCREENFILE.
           CLOSE DB-FILE.
