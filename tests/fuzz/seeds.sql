select id, tbl, owner from systables where tbltype = 'T' and id > 100 order by tbl
select t.tbl, c.col, c.width from systables t, syscolumns c where t.tbl = c.tbl and t.owner = c.owner
select tbl, count(*) from syscolumns group by tbl having count(*) > 3
select distinct owner from systables where tbl like 'sys%' escape '!' union select tblowner from sysindexes
select col from syscolumns where tbl in (select tbl from systables where tbltype = 'V') and scale is not null
select x.tbl from systables x, outer syscolumns y where x.tbl = y.tbl
select tbl from systables where not (id between 1 and 9 or tbl = ?) and exists (select * from sysindexes i where i.tbl = systables.tbl)
select cast(width as varchar(10)), upper(col), -scale * 2 + 1 from syscolumns where coltype <> 'integer'
insert into systables (id, tbl) values (1, 'x')
update syscolumns set width = width + 1, (scale, nullflag) = (select id, tbl from systables) where col = :c
delete from sysindexes where current of cur
select a.id from systables a left outer join syscolumns b on a.tbl = b.tbl where b.col (+) = a.tbl
create table systest (k integer not null primary key, j varchar(20) default 'x' check (j <> 'y'), constraint f1 foreign key (k) references systest (k)) pctfree 10 store_in_kavora
create table t9 (x, y) as select id, tbl from systables where id > 3 storage_manager 'm' storage_attributes 'a'
create view v9 (x) as select tbl || owner from systables with check option
grant select, update (tbl), references on systables to public, u2@h@db, 'x' with grant option
revoke dba, resource from u2, u3
create unique hash index i9 on systables (tbl desc, owner asc) nocompress pctfree 5
drop index davavo.i9 on systables
create public synonym s9 for davavo.systables@l9
create database link l9 connect to u identified by "p w" using 'kavora:tcp:h:db'
alter table systables modify (tbl varchar(40) not null, owner null)
alter table systables add constraint c1
alter table space ts add file '/data/f1' size 0
alter log space add file size 10
lock table systables, syscolumns in exclusive mode nowait
rename davavo.systables to davavo.t2
update statistics for davavo.systables
drop public database link l9
