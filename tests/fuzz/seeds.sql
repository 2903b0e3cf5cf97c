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
