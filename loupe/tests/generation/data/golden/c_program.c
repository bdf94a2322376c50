/*----------------------------------------------------------------------------*/
/* Work with the records of a data file. */
/**/
/* Program . . : ORDERPGM01 */
/* Text  . . . : Mantenimiento de las lineas de los pedidos */
/* File  . . . : ORDERLIB01/ORDERLINES */
/* Format  . . : ORDERLINER */
/* Screens . . : ORDERDSP01 */
/* Make the display file first, then the program from this member. */
/* Compile with: */
/*   CRTBNDC PGM(ORDERPGM01) SRCFILE(QCSRC) */
/**/
/* It works both files with record I/O: the display file with its separate */
/* indicator area, whose element n is indicator n, and the data file by key. */
/* The record layouts come from the files' own descriptions through the */
/* mapping lines below, so the program declares no field of its own: it */
/* names the fields as members, in upper case. */
/**/
/* Shows the file's records as a list of lines. */
/* A list line takes 2, 4 or 5; */
/* the header 1, 2, 4 or 5 too. */
/* The keys it uses */
/*   F3 or F12 = quits */
/*   F5 = reads anew */
/*   F6 = adds another record */
/*   55  = clears the list of records */
/*   61  = the key fields are protected */
/*   62  = the others are protected too */
/*   63  = wrong option or key exists */
/*   64  = no record has the key typed */
/*----------------------------------------------------------------------------*/

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <recio.h>

/* The record layouts of both files, from their descriptions: a type */
/* per record format, named after it (FORMAT_both_t, FORMAT_key_t). */
#pragma mapinc("dspf","ORDERLIB01/ORDERDSP01(*ALL)","both","d z")
#include "dspf"

#pragma mapinc("dbf","ORDERLIB01/ORDERLINES(*ALL)","both","d z")
#include "dbf"

/* The key of the data file's record format. */
#pragma mapinc("dbfkey","ORDERLIB01/ORDERLINES(*ALL)","key","d z")
#include "dbfkey"

/*----------------------------------------------------------------------------*/
/* Short names of the record layouts: the list, control, empty-list, */
/* detail and function-key records of the display file, then the data */
/* record and its key. The layouts' own names follow the formats, so */
/* these names stay the same for every file. */
/*----------------------------------------------------------------------------*/
typedef SFL01_both_t list_t;
typedef CTLSFL_both_t control_t;
typedef EMPTYL_both_t empty_t;
typedef DETAIL_both_t detail_t;
typedef KEYS_both_t keys_t;
typedef ORDERLINER_both_t data_t;
typedef ORDERLINER_key_t datakey_t;

/*----------------------------------------------------------------------------*/
/* What the routines share */
/*----------------------------------------------------------------------------*/

/* The two files and the options of the keyed reads; the list's record */
/* number and its limit (a subfile holds 9,999 records); the records; */
/* the indicator area and the switches of the routines. */
static _RFILE *db_file = NULL;
static _RFILE *display = NULL;
static const int look_options = __KEY_EQ | __NO_LOCK;
static const int update_options = __KEY_EQ;

static unsigned long rrn = 0;
static const unsigned long list_limit = 9999;

/* One variable per record layout; the display file's are read and */
/* written whole, so each keeps what the user typed. */
static list_t sfl;
static control_t ctrl;
static empty_t empty;
static detail_t detl;
static keys_t keys;
static data_t rec;
static datakey_t key;

static char ind[100];
static int found = 0;
static int reload = 0;
static int done = 0;
static int leave = 0;

/*----------------------------------------------------------------------------*/
/* Prototypes of the routines, in the order of their numbers */
/* (the routines themselves follow the program's flow) */
/*----------------------------------------------------------------------------*/
int main(void);
static void r1100_open(void);
static void r1200_clear_control(void);
static void r2000_load_list(void);
static void r2100_clear_list(void);
static void r2200_fill_entry(void);
static void r2500_show_list(void);
static void r3000_list_options(void);
static void r3100_key_from_list(void);
static void r3200_control_option(void);
static void r3300_key_from_control(void);
static void r4000_make(void);
static void r4100_clear_detail(void);
static void r4200_data_to_detail(void);
static void r4300_detail_to_data(void);
static void r5000_change(void);
static void r6000_drop(void);
static void r7000_show(void);
static void r8000_read_by_key(void);
static void r9000_close(void);


/*----------------------------------------------------------------------------*/
/* Whether the user pressed the key of a response indicator */
/*----------------------------------------------------------------------------*/
static int key_on(int number)
{
   return ind[number] == '1';
}

/*----------------------------------------------------------------------------*/
/* Main line: show the list and act on the answer */
/*----------------------------------------------------------------------------*/
int main(void)
{
   r1100_open();
   r2000_load_list();

   while (!leave)
   {
      r2500_show_list();

      if (key_on(3) || key_on(12))
         leave = 1;
      else if (key_on(5))
         r2000_load_list();
      else if (key_on(6))
         r4000_make();
      else if (ctrl.COPT[0] != ' ')
         r3200_control_option();
      else
         r3000_list_options();

      ind[5] = '0';
      ind[6] = '0';
      ind[15] = '0';
   }

   r9000_close();
   return EXIT_SUCCESS;
}

/*----------------------------------------------------------------------------*/
/* Open both files and hand the indicator area to the display file */
/*----------------------------------------------------------------------------*/
static void r1100_open(void)
{
   db_file = _Ropen("ORDERLIB01/ORDERLINES", "rr+");
   if (db_file == NULL)
      exit(EXIT_FAILURE);

   display = _Ropen(
         "ORDERLIB01/ORDERDSP01", "ar+, indicators=y");
   if (display == NULL)
      exit(EXIT_FAILURE);

   /* Talk to a device acquired under the display file's name, if there is */
   /* one; the requester's workstation stays the device otherwise. */
   _Rpgmdev(display, "ORDERDSP01");
   _Rindara(display, &ind[1]);

   memset(ind, '0', sizeof(ind));
   leave = 0;
}

/*----------------------------------------------------------------------------*/
/* Clear the control line: its option field and key input fields */
/*----------------------------------------------------------------------------*/
static void r1200_clear_control(void)
{
   memset(ctrl.COPT, ' ', sizeof(ctrl.COPT));
   ctrl.KY1 = 0;
   ctrl.KY2 = 0;
   ctrl.KY3 = 0;
}

/*----------------------------------------------------------------------------*/
/* Load the list: clear it, then add a line per record read */
/*----------------------------------------------------------------------------*/
static void r2000_load_list(void)
{
   _RIOFB_T *fb;

   r2100_clear_list();

   /* Read the data file from its first record. */
   _Rformat(db_file, "ORDERLINER");
   _Rlocate(db_file, NULL, 0, __START);

   /* Every record gives a list line. */
   fb = _Rreadn(db_file, &rec, sizeof(rec),
         __NO_LOCK);

   while (fb->num_bytes > 0 && rrn < list_limit)
   {
      r2200_fill_entry();
      rrn++;

      _Rformat(display, "SFL01");
      _Rwrited(display, &sfl, sizeof(sfl), rrn);

      fb = _Rreadn(db_file, &rec, sizeof(rec),
            __NO_LOCK);
   }

}

/*----------------------------------------------------------------------------*/
/* Fill a list entry from the data record that was just read. */
/*----------------------------------------------------------------------------*/
static void r2200_fill_entry(void)
{
   memset(sfl.SOPT, ' ', sizeof(sfl.SOPT));
   sfl.ORDERYEAR1 = rec.ORDERYEAR1;
   sfl.ORDERNUMBR = rec.ORDERNUMBR;
   sfl.ORDERLINE1 = rec.ORDERLINE1;
   memcpy(sfl.ORDERITEM1, rec.ORDERITEM1,
         sizeof(sfl.ORDERITEM1));
   sfl.ORDERAMNT1 = rec.ORDERAMNT1;
}

/*----------------------------------------------------------------------------*/
/* Clear the list: the control record with 55 on. */
/*----------------------------------------------------------------------------*/
static void r2100_clear_list(void)
{
   ind[55] = '1';
   _Rformat(display, "CTLSFL");
   _Rwrite(display, &ctrl, sizeof(ctrl));
   ind[55] = '0';

   rrn = 0;
}

/*----------------------------------------------------------------------------*/
/* Show the list, or the empty-list record instead */
/*----------------------------------------------------------------------------*/
static void r2500_show_list(void)
{
   /* Clear what was typed on the control line. */
   r1200_clear_control();
   /* The list shows its first page. */
   ctrl.RCDNB = 1;

   /* The function keys stand below the list. */
   _Rformat(display, "KEYS");
   _Rwrite(display, &keys, sizeof(keys));

   if (rrn > 0)
   {
      _Rformat(display, "CTLSFL");
      _Rwrite(display, &ctrl, sizeof(ctrl));
      _Rformat(display, "CTLSFL");
      _Rreadn(display, &ctrl, sizeof(ctrl), __DFT);

   }
   else
   {
      _Rformat(display, "EMPTYL");
      _Rwrite(display, &empty, sizeof(empty));
      _Rformat(display, "EMPTYL");
      _Rreadn(display, &empty, sizeof(empty), __DFT);

   }
}

/*----------------------------------------------------------------------------*/
/* Process the options typed on the list lines. */
/*----------------------------------------------------------------------------*/
static void r3000_list_options(void)
{
   _RIOFB_T *fb;

   reload = 0;

   _Rformat(display, "SFL01");
   fb = _Rreadnc(display, &sfl, sizeof(sfl));

   /* Every list line with an option typed. */
   while (fb->num_bytes > 0)
   {
      r3100_key_from_list();

      if (sfl.SOPT[0] == '2')
      {
         r5000_change();
         reload = 1;
      }
      else if (sfl.SOPT[0] == '4')
      {
         r6000_drop();
         reload = 1;
      }
      else if (sfl.SOPT[0] == '5')
      {
         r7000_show();
         reload = 1;
      }
      /* Any other option is not handled. */
      else if (sfl.SOPT[0] != ' ')
         ind[63] = '1';

      memset(sfl.SOPT, ' ', sizeof(sfl.SOPT));
      _Rformat(display, "SFL01");
      _Rupdate(display, &sfl, sizeof(sfl));

      _Rformat(display, "SFL01");
      fb = _Rreadnc(display, &sfl, sizeof(sfl));
   }

   if (reload)
      r2000_load_list();
}

/*----------------------------------------------------------------------------*/
/* The key of the chosen list entry into the data key */
/*----------------------------------------------------------------------------*/
static void r3100_key_from_list(void)
{
   key.ORDERYEAR1 = sfl.ORDERYEAR1;
   key.ORDERNUMBR = sfl.ORDERNUMBR;
   key.ORDERLINE1 = sfl.ORDERLINE1;
}

/*----------------------------------------------------------------------------*/
/* Run the option typed on the control line with the keys typed in */
/*----------------------------------------------------------------------------*/
static void r3200_control_option(void)
{
   r3300_key_from_control();

   if (ctrl.COPT[0] == '1')
      r4000_make();
   else if (ctrl.COPT[0] == '2')
      r5000_change();
   else if (ctrl.COPT[0] == '4')
      r6000_drop();
   else if (ctrl.COPT[0] == '5')
      r7000_show();

   r2000_load_list();
}

/*----------------------------------------------------------------------------*/
/* The keys typed on the control line into the data key */
/*----------------------------------------------------------------------------*/
static void r3300_key_from_control(void)
{
   key.ORDERYEAR1 = ctrl.KY1;
   key.ORDERNUMBR = ctrl.KY2;
   key.ORDERLINE1 = ctrl.KY3;
}

/*----------------------------------------------------------------------------*/
/* Make: show an empty detail record, and write it when it is new. */
/*----------------------------------------------------------------------------*/
static void r4000_make(void)
{
   ind[61] = '0';
   ind[62] = '0';
   ind[65] = '1';
   ind[66] = '0';
   ind[67] = '0';
   ind[68] = '0';
   ind[63] = '0';
   ind[64] = '0';
   done = 0;
   r4100_clear_detail();
   detl.ORDERYEAR1 = ctrl.KY1;
   detl.ORDERNUMBR = ctrl.KY2;
   detl.ORDERLINE1 = ctrl.KY3;

   while (!done)
   {
      _Rformat(display, "DETAIL");
      _Rwrite(display, &detl, sizeof(detl));
      _Rformat(display, "DETAIL");
      _Rreadn(display, &detl, sizeof(detl), __DFT);

      ind[63] = '0';
      ind[64] = '0';

      if (!key_on(3) && !key_on(12))
      {
         r4300_detail_to_data();

         /* Look for a record with the same key. */
         r8000_read_by_key();

         if (found)
            ind[63] = '1';
         else
         {
            /* No record has the key: */
            /* write the new one and end the loop. */
            r4300_detail_to_data();
            _Rformat(db_file, "ORDERLINER");
            _Rwrite(db_file, &rec, sizeof(rec));
            done = 1;
         }
      }
      else
         done = 1;
   }

   ind[12] = '0';
   ind[63] = '0';
   ind[64] = '0';
}

/*----------------------------------------------------------------------------*/
/* Clear the detail record: blanks and zeros in every field. */
/*----------------------------------------------------------------------------*/
static void r4100_clear_detail(void)
{
   detl.ORDERYEAR1 = 0;
   detl.ORDERNUMBR = 0;
   detl.ORDERLINE1 = 0;
   detl.ORDERQTY01 = 0;
   detl.ORDERAMNT1 = 0;
}

/*----------------------------------------------------------------------------*/
/* Data record into detail record: the fields the screen shows. */
/*----------------------------------------------------------------------------*/
static void r4200_data_to_detail(void)
{
   detl.ORDERYEAR1 = rec.ORDERYEAR1;
   detl.ORDERNUMBR = rec.ORDERNUMBR;
   detl.ORDERLINE1 = rec.ORDERLINE1;
   detl.ORDERQTY01 = rec.ORDERQTY01;
   detl.ORDERAMNT1 = rec.ORDERAMNT1;
}

/*----------------------------------------------------------------------------*/
/* Detail record to data record and its key */
/*----------------------------------------------------------------------------*/
static void r4300_detail_to_data(void)
{
   rec.ORDERYEAR1 = detl.ORDERYEAR1;
   rec.ORDERNUMBR = detl.ORDERNUMBR;
   rec.ORDERLINE1 = detl.ORDERLINE1;
   rec.ORDERQTY01 = detl.ORDERQTY01;
   rec.ORDERAMNT1 = detl.ORDERAMNT1;

   /* The key of the record, for the keyed reads. */
   key.ORDERYEAR1 = detl.ORDERYEAR1;
   key.ORDERNUMBR = detl.ORDERNUMBR;
   key.ORDERLINE1 = detl.ORDERLINE1;
}

/*----------------------------------------------------------------------------*/
/* Change: show the record, then update it. */
/*----------------------------------------------------------------------------*/
static void r5000_change(void)
{
   ind[61] = '1';
   ind[62] = '0';
   ind[65] = '0';
   ind[66] = '1';
   ind[67] = '0';
   ind[68] = '0';
   ind[63] = '0';
   ind[64] = '0';

   /* Read the record of the key and show it; */
   /* a change is written back only when confirmed. */
   r8000_read_by_key();

   if (found)
      r4200_data_to_detail();
   else
      ind[64] = '1';

   _Rformat(display, "DETAIL");
   _Rwrite(display, &detl, sizeof(detl));
   _Rformat(display, "DETAIL");
   _Rreadn(display, &detl, sizeof(detl), __DFT);

   if (!key_on(3) && !key_on(12) &&
      ind[64] == '0')
   {
      /* Read it again, for update. */
      _Rformat(db_file, "ORDERLINER");
      found = _Rreadk(db_file, &rec, sizeof(rec),
            update_options,
            &key, sizeof(key))->num_bytes > 0;

      if (found)
      {
         r4300_detail_to_data();
         _Rupdate(db_file, &rec, sizeof(rec));
      }
      else
         ind[64] = '1';
   }

   ind[12] = '0';
   ind[63] = '0';
   ind[64] = '0';
}

/*----------------------------------------------------------------------------*/
/* Drop: show the record and delete it when it's confirmed */
/*----------------------------------------------------------------------------*/
static void r6000_drop(void)
{
   ind[61] = '1';
   ind[62] = '1';
   ind[65] = '0';
   ind[66] = '0';
   ind[67] = '1';
   ind[68] = '0';
   ind[63] = '0';
   ind[64] = '0';

   r8000_read_by_key();

   if (found)
      r4200_data_to_detail();
   else
      ind[64] = '1';

   _Rformat(display, "DETAIL");
   _Rwrite(display, &detl, sizeof(detl));
   _Rformat(display, "DETAIL");
   _Rreadn(display, &detl, sizeof(detl), __DFT);

   if (!key_on(3) && !key_on(12) &&
      ind[64] == '0')
   {
      _Rformat(db_file, "ORDERLINER");
      found = _Rreadk(db_file, &rec, sizeof(rec),
            update_options,
            &key, sizeof(key))->num_bytes > 0;

      if (found)
         _Rdelete(db_file);
      else
         ind[64] = '1';
   }

   ind[12] = '0';
   ind[63] = '0';
   ind[64] = '0';
}

/*----------------------------------------------------------------------------*/
/* Show data: show a record with its fields locked. */
/*----------------------------------------------------------------------------*/
static void r7000_show(void)
{
   ind[61] = '1';
   ind[62] = '1';
   ind[65] = '0';
   ind[66] = '0';
   ind[67] = '0';
   ind[68] = '1';
   ind[63] = '0';
   ind[64] = '0';

   /* Read the record of the key and show it. */
   r8000_read_by_key();

   if (found)
      r4200_data_to_detail();
   else
      ind[64] = '1';

   _Rformat(display, "DETAIL");
   _Rwrite(display, &detl, sizeof(detl));
   _Rformat(display, "DETAIL");
   _Rreadn(display, &detl, sizeof(detl), __DFT);

   ind[12] = '0';
   ind[63] = '0';
   ind[64] = '0';
}

/*----------------------------------------------------------------------------*/
/* Read the record of the current key, without a lock */
/*----------------------------------------------------------------------------*/
static void r8000_read_by_key(void)
{
   _RIOFB_T *fb;

   _Rformat(db_file, "ORDERLINER");
   fb = _Rreadk(db_file, &rec, sizeof(rec),
         look_options,
         &key, sizeof(key));

   found = fb->num_bytes > 0;
}

/*----------------------------------------------------------------------------*/
/* Close both files */
/*----------------------------------------------------------------------------*/
static void r9000_close(void)
{
   if (db_file != NULL)
      _Rclose(db_file);
   if (display != NULL)
      _Rclose(display);
}
